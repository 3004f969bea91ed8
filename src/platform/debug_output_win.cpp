#include <windows.h>

#include "platform/debug_output.h"

namespace kmap::platform {

void debugOutput(const char* text) {
    OutputDebugStringA(text);
}

}  // namespace kmap::platform
