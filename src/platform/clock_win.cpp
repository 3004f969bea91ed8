#include <windows.h>

#include <algorithm>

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

namespace {

// Under Wine a waitable timer wakes 0.1 to 0.9 ms late (the wine server counts whole
// milliseconds); a high-resolution one on Windows about 0.5 ms. The timer is asked to wake that
// much early, as it was lately, and a little more, which is spun: spinning a whole millisecond
// in every 60 Hz frame cost a map that stands still three times its CPU time.
constexpr double kSpinSeconds = 0.0002;
constexpr double kMostLateness = 0.002;
// Windows 10 1803 and later; the MinGW headers here do not define it.
constexpr DWORD kHighResolutionTimer = 0x00000002;

}  // namespace

DeadlineSleeper::~DeadlineSleeper() {
    if (timer != nullptr) {
        CloseHandle(static_cast<HANDLE>(timer));
    }
}

void DeadlineSleeper::sleepUntil(double deadline, bool precise) {
    const double target = precise ? deadline - timerLateness - kSpinSeconds : deadline;
    const double coarse = target - steadySeconds();
    if (coarse > 0.0) {
        if (!timerTried) {
            timerTried = true;
            timer =
                CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
            if (timer == nullptr) {
                timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
            }
        }
        LARGE_INTEGER due{};
        due.QuadPart = -static_cast<LONGLONG>(coarse * 1e7);  // relative, 100 ns units
        const DWORD bound = static_cast<DWORD>(coarse * 1000.0) + 50;
        if (timer == nullptr ||
            !SetWaitableTimer(static_cast<HANDLE>(timer), &due, 0, nullptr, nullptr, FALSE) ||
            WaitForSingleObject(static_cast<HANDLE>(timer), bound) == WAIT_FAILED) {
            Sleep(static_cast<DWORD>(coarse * 1000.0));
        }
        const double late = std::clamp(steadySeconds() - target, 0.0, kMostLateness);
        timerLateness += (late - timerLateness) / 8.0;
    }
    while (steadySeconds() < deadline) {
        SwitchToThread();
    }
}

}  // namespace kmap::platform
