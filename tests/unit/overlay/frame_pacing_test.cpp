#include "overlay/frame_pacing.h"

#include <gtest/gtest.h>

#include <limits>

namespace kmap {
namespace {

TEST(FramePacer, WaitsOutTheRestOfTheRefreshPeriodNeverLess) {
    FramePacer pacer;
    struct Case {
        double hz;
        double start;
        double now;
        unsigned wait;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {60, 10.0, 10.004, 13},  // 12.67 ms left, rounded up
        {60, 10.0, 10.0, 17},    // a whole period
        {60, 10.0, 10.0166, 1},  // a fraction of a millisecond left still waits
        {60, 10.0, 10.030, 0},   // a late frame: the next starts at once
        {144, 10.0, 10.002, 5},  // 6.94 ms period
        {0, 10.0, 10.004, 13},   // unknown rate: 60 Hz
        {nan, 10.0, 10.004, 13}, {100000, 10.0, 10.004, 13},
        {60, 10.0, 9.0, 17},  // a clock that stepped back waits one period at most
    };
    for (const Case& c : cases) {
        pacer.setRefreshHz(c.hz);
        EXPECT_EQ(pacer.waitMilliseconds(c.start, c.now), c.wait) << c.hz << " " << c.now;
    }
}

}  // namespace
}  // namespace kmap
