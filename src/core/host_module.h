#pragma once
// The file names under which the host module is looked up, in order. On Windows the host is
// "ViceHook.dll" (also found as "vicehook.dll"); on Linux the stand-in host is the shared
// library "libViceHook.so".

#include <span>

namespace kmap {

std::span<const char16_t* const> hostModuleNames();

}  // namespace kmap
