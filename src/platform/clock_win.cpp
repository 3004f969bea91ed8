#include <windows.h>

#include "platform/clock.h"

namespace kmap::platform {

double steadySeconds() {
    static const double frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

uint32_t tickCount32() {
    return GetTickCount();
}

uint64_t tickCount64() {
    return GetTickCount64();
}

CalendarDate localDate() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return {local.wYear, local.wMonth, local.wDay};
}

void sleepMilliseconds(uint32_t milliseconds) {
    Sleep(milliseconds);
}

}  // namespace kmap::platform
