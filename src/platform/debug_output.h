#pragma once
// The debugger output (OutputDebugStringA on Windows, standard error elsewhere). Any thread.

namespace kmap::platform {

void debugOutput(const char* text);

}  // namespace kmap::platform
