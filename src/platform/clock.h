#pragma once
// Clocks and sleeping. Any thread.

#include <compare>
#include <cstdint>

namespace kmap::platform {

// A day of the calendar; dates compare in calendar order.
struct CalendarDate {
    int32_t year = 0;
    int32_t month = 0;  // 1..12
    int32_t day = 0;    // 1..31

    friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// Today in the user's local time zone (the date the computer's clock shows).
CalendarDate localDate();

// Seconds on a steady clock (the performance counter on Windows).
double steadySeconds();

// Milliseconds since an arbitrary start, wrapping at 2^32 (GetTickCount on Windows).
uint32_t tickCount32();

// Milliseconds since an arbitrary start, suspended time included (GetTickCount64 on Windows,
// CLOCK_BOOTTIME elsewhere).
uint64_t tickCount64();

void sleepMilliseconds(uint32_t milliseconds);

// Sleeps until steadySeconds() reaches `deadline` (returns at once when it has), never waking
// early and, on an idle machine, well under a millisecond late: a high-resolution waitable
// timer (Windows; a plain one where there is none) asked to wake as much early as it has
// lately woken late, then a spin of a fraction of a millisecond that yields the processor.
// Not `precise`: the timer alone, which may wake up to about a millisecond late. One object per
// sleeping thread; it keeps its timer and its lateness.
class DeadlineSleeper {
public:
    DeadlineSleeper() = default;
    ~DeadlineSleeper();
    DeadlineSleeper(const DeadlineSleeper&) = delete;
    DeadlineSleeper& operator=(const DeadlineSleeper&) = delete;

    void sleepUntil(double deadline, bool precise = true);

private:
    // Windows only: elsewhere the sleep needs no state.
    [[maybe_unused]] void* timer = nullptr;  // HANDLE
    [[maybe_unused]] bool timerTried = false;
    [[maybe_unused]] double timerLateness = 0.001;  // seconds, a running mean
};

}  // namespace kmap::platform
