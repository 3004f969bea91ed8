#pragma once
// What the end-to-end check programs need from the system: loading and unloading a library by
// path, its load address, and catching what a library writes to the debugger output.

#include <cstdint>
#include <string>

namespace kmap::standin::check {

// Loads the library; null on failure (loadError() says why).
void* loadLibrary(const std::string& path);
bool unloadLibrary(void* library);
std::string loadError();

// The address at which the library's image starts (symbol values are relative to it).
uintptr_t libraryBase(void* library);

// Whether a module with this file name (no folder) is loaded.
bool isModuleLoaded(const std::string& fileName);

// Collects the debugger output of this process between start and stop: standard error on
// Linux, OutputDebugStringA on Windows.
void startDebugCapture();
std::string stopDebugCapture();

}  // namespace kmap::standin::check
