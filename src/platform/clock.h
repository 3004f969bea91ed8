#pragma once
// Clocks and sleeping. Any thread.

#include <cstdint>

namespace kmap::platform {

// Seconds on a steady clock (the performance counter on Windows).
double steadySeconds();

// Milliseconds since an arbitrary start, wrapping at 2^32 (GetTickCount on Windows).
uint32_t tickCount32();

// Milliseconds since an arbitrary start, suspended time included (GetTickCount64 on Windows,
// CLOCK_BOOTTIME elsewhere).
uint64_t tickCount64();

void sleepMilliseconds(uint32_t milliseconds);

}  // namespace kmap::platform
