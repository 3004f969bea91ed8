#include <time.h>

#include "platform/clock.h"

namespace kmap::platform {

namespace {

timespec monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

}  // namespace

double steadySeconds() {
    const timespec now = monotonicNow();
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

uint64_t tickCount64() {
    // GetTickCount64 counts the time the machine was suspended as well.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

uint32_t tickCount32() {
    return static_cast<uint32_t>(tickCount64());
}

CalendarDate localDate() {
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return {};
    }
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void sleepMilliseconds(uint32_t milliseconds) {
    timespec request{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&request, &request) != 0) {
    }
}

DeadlineSleeper::~DeadlineSleeper() = default;

// The monotonic clock's absolute sleep is already precise here: no spin needed.
void DeadlineSleeper::sleepUntil(double deadline, bool) {
    if (!(deadline > steadySeconds())) {
        return;
    }
    const double whole = static_cast<double>(static_cast<time_t>(deadline));
    timespec until{static_cast<time_t>(whole), static_cast<long>((deadline - whole) * 1e9)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

}  // namespace kmap::platform
