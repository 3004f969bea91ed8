#pragma once
// Loaded-module services. A ModuleHandle is an HMODULE on Windows; on Linux it is any address
// inside the shared object (what dladdr accepts) or a handle from dlopen for lookups.

#include <filesystem>
#include <string>

namespace kmap::platform {

using ModuleHandle = void*;

// Full file name of the module, however long; empty on failure.
std::u16string moduleFileName(ModuleHandle module);

// The process's current directory; empty on failure.
std::u16string currentDirectory();

// The handle of an already loaded module with this file name, or null. Never loads anything.
ModuleHandle findLoadedModule(const std::u16string& name);

// Address of an exported symbol of a module found by findLoadedModule, or null.
void* findSymbol(ModuleHandle module, const char* name);

// The handle of the module that contains `address`, or null.
ModuleHandle moduleContaining(const void* address);

}  // namespace kmap::platform
