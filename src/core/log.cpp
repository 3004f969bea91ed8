#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/host_api.h"
#include "platform/debug_output.h"

namespace kmap {

void logMessage(const char* format, ...) {
    static constexpr char kPrefix[] = "[KarvonaMap] ";
    static constexpr size_t kPrefixLength = sizeof kPrefix - 1;
    char buffer[1024];
    std::memcpy(buffer, kPrefix, kPrefixLength + 1);
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + kPrefixLength, sizeof buffer - kPrefixLength, format, args);
    va_end(args);
    const HostApi& host = hostApi();
    if (host.logLine != nullptr) {
        host.logLine(buffer);
    } else {
        platform::debugOutput(buffer);
        platform::debugOutput("\n");
    }
}

void notify(const char* text) {
    const HostApi& host = hostApi();
    if (host.showNotification != nullptr) {
        host.showNotification(text);
    }
    logMessage("%s", text);
}

}  // namespace kmap
