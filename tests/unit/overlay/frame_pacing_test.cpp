#include "overlay/frame_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace kmap {
namespace {

// The frame loop on a fake clock: each frame takes its time (message pump, work and present
// together), then the loop sleeps until the pacer's deadline, never waking early. Returns
// when each frame started, in milliseconds.
std::vector<double> frameStarts(FramePacer& pacer, const std::vector<double>& frameMs) {
    double clock = 5.0;  // any origin
    std::vector<double> starts;
    pacer.restart(clock);
    for (const double ms : frameMs) {
        starts.push_back((clock - 5.0) * 1000.0);
        clock += ms / 1000.0;
        clock = std::max(clock, pacer.nextDeadline(clock));
    }
    return starts;
}

void expectStarts(const std::vector<double>& starts, const std::vector<double>& expected) {
    ASSERT_EQ(starts.size(), expected.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_NEAR(starts[i], expected[i], 1e-6) << "frame " << i;
    }
}

TEST(FramePacer, SteadyFramesStartOnePeriodApartWhateverPartOfThePeriodTheyTake) {
    FramePacer pacer;
    pacer.setRefreshHz(60);
    const double p = 1000.0 / 60.0;
    // 15.5 ms of pump and work in a 16.7 ms period still gives the display's rate.
    for (const double work : {1.0, 10.0, 15.5, 16.6}) {
        expectStarts(frameStarts(pacer, std::vector<double>(6, work)),
                     {0, p, 2 * p, 3 * p, 4 * p, 5 * p});
    }
    pacer.setRefreshHz(144);
    expectStarts(frameStarts(pacer, {2, 2, 2}), {0, 1000.0 / 144, 2000.0 / 144});
}

TEST(FramePacer, OneLateFrameIsFollowedAtOnceThenAWholePeriodWithoutCatchingUp) {
    FramePacer pacer;
    pacer.setRefreshHz(60);
    const double p = 1000.0 / 60.0;
    const std::vector<double> starts = frameStarts(pacer, {10, 25, 10, 10, 10});
    // The late frame ends at p + 25: the next one starts then, and the one after it a period
    // later, not sooner.
    expectStarts(starts, {0, p, p + 25, 2 * p + 25, 3 * p + 25});
}

TEST(FramePacer, ARunOfSlowFramesFollowsTheirOwnRateThenReturnsToThePeriod) {
    FramePacer pacer;
    pacer.setRefreshHz(60);
    const double p = 1000.0 / 60.0;
    expectStarts(frameStarts(pacer, {20, 20, 20, 20, 5, 5, 5}),
                 {0, 20, 40, 60, 80, 80 + p, 80 + 2 * p});
}

TEST(FramePacer, UnknownRatesAndClocksThatJumpStayWithinOnePeriod) {
    FramePacer pacer;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double hz : {0.0, nan, 100000.0, 10.0}) {
        pacer.setRefreshHz(hz);
        EXPECT_DOUBLE_EQ(pacer.periodSeconds(), 1.0 / 60.0) << hz;
    }
    pacer.restart(10.0);
    // A clock that stepped back: at most one period to wait from the new reading.
    EXPECT_DOUBLE_EQ(pacer.nextDeadline(9.0), 9.0 + 1.0 / 60.0);
    // One that jumped ahead: no burst of frames for the periods in between.
    EXPECT_DOUBLE_EQ(pacer.nextDeadline(20.0), 20.0);
    EXPECT_DOUBLE_EQ(pacer.nextDeadline(20.001), 20.0 + 1.0 / 60.0);
    // A reading that is not a number does not stick.
    pacer.nextDeadline(nan);
    EXPECT_DOUBLE_EQ(pacer.nextDeadline(30.0), 30.0);
}

}  // namespace
}  // namespace kmap
