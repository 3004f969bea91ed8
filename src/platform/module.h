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

// Keeps `module` mapped until the process ends, also when called from its own unload
// notification (the unload then leaves the module in place; checked under Wine, whose loader
// unmaps only modules whose reference count is zero after the notifications). False when the
// loader refused.
bool keepModuleLoaded(ModuleHandle module);

// Keeps every library that `module` imports mapped until the process ends, so that unloading
// `module` never unmaps a library under a thread that is still inside it (a device creation
// that the unload interrupted). Windows; nothing elsewhere.
void keepImportsLoaded(ModuleHandle module);

}  // namespace kmap::platform
