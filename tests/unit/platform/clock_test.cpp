#include "platform/clock.h"

#include <gtest/gtest.h>

namespace kmap::platform {
namespace {

TEST(Clock, TicksAdvanceWithSleep) {
    const uint64_t before = tickCount64();
    const double start = steadySeconds();
    sleepMilliseconds(50);
    EXPECT_GE(tickCount64() - before, 30u);
    EXPECT_GT(steadySeconds() - start, 0.03);
    // The same clock: under Wine the 32-bit count is the one the wine server updates, which
    // lags behind on a busy machine, so only a gross difference (another clock) fails.
    const uint32_t apart = static_cast<uint32_t>(tickCount64()) - tickCount32();
    EXPECT_TRUE(apart < 1000u || apart > 0xFFFFFFFFu - 1000u) << apart;
}

TEST(Clock, DeadlineSleepNeverWakesEarly) {
    DeadlineSleeper sleeper;
    for (const bool precise : {true, false}) {
        for (const double seconds : {0.0005, 0.004, 0.012, -0.01}) {
            const double deadline = steadySeconds() + seconds;
            sleeper.sleepUntil(deadline, precise);
            EXPECT_GE(steadySeconds(), deadline) << seconds << " " << precise;
        }
    }
}

}  // namespace
}  // namespace kmap::platform
