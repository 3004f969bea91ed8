#include "core/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/host_api.h"
#include "platform/debug_output.h"

namespace kmap {

namespace {

std::atomic<bool> logToHost{true};

}  // namespace

void detachLogFromHost() {
    logToHost.store(false);
}

void attachLogToHost() {
    logToHost.store(true);
}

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
    if (host.logLine != nullptr && logToHost.load()) {
        host.logLine(buffer);
    } else {
        platform::debugOutput(buffer);
        platform::debugOutput("\n");
    }
}

void notify(const char* text) {
    const HostApi& host = hostApi();
    if (host.showNotification != nullptr && logToHost.load()) {
        host.showNotification(text);
    }
    logMessage("%s", text);
}

}  // namespace kmap
