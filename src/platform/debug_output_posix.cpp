#include <unistd.h>

#include <cstring>

#include "platform/debug_output.h"

namespace kmap::platform {

void debugOutput(const char* text) {
    // One write per call, so lines of concurrent threads do not interleave within a call.
    const size_t length = std::strlen(text);
    if (length > 0) {
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text, length);
    }
}

}  // namespace kmap::platform
