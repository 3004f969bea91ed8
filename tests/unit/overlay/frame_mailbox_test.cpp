#include "overlay/frame_mailbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace kmap {
namespace {

constexpr size_t kPixels = 4096;

std::vector<uint32_t> frameOf(uint32_t value) {
    return std::vector<uint32_t>(kPixels, value);
}

TEST(FrameMailbox, APendingFrameIsReplacedByANewerOneAndKeepsItsAskForAWholeShow) {
    FrameMailbox mailbox;
    mailbox.reset(kPixels);
    std::vector<uint32_t> drawing = frameOf(1);
    EXPECT_FALSE(mailbox.handOver(drawing, true));
    std::fill(drawing.begin(), drawing.end(), 2u);
    mailbox.handOver(drawing, false);
    std::fill(drawing.begin(), drawing.end(), 3u);
    mailbox.handOver(drawing, false);
    EXPECT_EQ(drawing.size(), kPixels);
    mailbox.stop();
    bool whole = false;
    ASSERT_TRUE(mailbox.take(whole));
    EXPECT_EQ(mailbox.showing().front(), 3u);
    EXPECT_TRUE(whole);  // frame 1 asked for it and was dropped
    EXPECT_EQ(mailbox.droppedFrames(), 2u);
    mailbox.shown(true);
    EXPECT_FALSE(mailbox.take(whole));  // stopped, nothing pending
}

TEST(FrameMailbox, AFrameThatCouldNotBeShownIsReportedAndTheNextIsShownWhole) {
    FrameMailbox mailbox;
    mailbox.reset(kPixels);
    std::vector<uint32_t> drawing = frameOf(1);
    mailbox.handOver(drawing, false);
    bool whole = true;
    ASSERT_TRUE(mailbox.take(whole));
    EXPECT_FALSE(whole);
    mailbox.shown(false);
    EXPECT_TRUE(mailbox.handOver(drawing, false));
    ASSERT_TRUE(mailbox.take(whole));
    EXPECT_TRUE(whole);
    mailbox.shown(true);
    EXPECT_FALSE(mailbox.handOver(drawing, false));
}

// The drawing thread fills its buffer with the frame's number right after each hand-over while
// the showing thread reads what it took: a buffer shared by the two would show a mixed frame,
// and frames must never go back in time.
TEST(FrameMailbox, ShownFramesAreWholeAndInOrderWhileTheNextIsDrawn) {
    FrameMailbox mailbox;
    mailbox.reset(kPixels);
    constexpr uint32_t kFrames = 400;
    std::vector<uint32_t> shownOrder;
    int mixed = 0;
    std::thread shower([&] {
        bool whole = false;
        while (mailbox.take(whole)) {
            const std::vector<uint32_t>& frame = mailbox.showing();
            const uint32_t first = frame.front();
            mixed += std::any_of(frame.begin(), frame.end(), [&](uint32_t v) { return v != first; })
                         ? 1
                         : 0;
            shownOrder.push_back(first);
            mailbox.shown(true);
        }
    });
    std::vector<uint32_t> drawing(kPixels, 0u);
    for (uint32_t frame = 1; frame <= kFrames; ++frame) {
        std::fill(drawing.begin(), drawing.end(), frame);
        mailbox.handOver(drawing, false);
    }
    std::vector<uint32_t> last;
    mailbox.whenDrained([&] { last = mailbox.showing(); });
    mailbox.stop();
    shower.join();
    EXPECT_EQ(mixed, 0);
    ASSERT_FALSE(shownOrder.empty());
    EXPECT_TRUE(std::is_sorted(shownOrder.begin(), shownOrder.end()));
    EXPECT_EQ(std::adjacent_find(shownOrder.begin(), shownOrder.end()), shownOrder.end());
    EXPECT_EQ(shownOrder.back(), kFrames);
    EXPECT_EQ(last.front(), kFrames);
    EXPECT_EQ(shownOrder.size() + mailbox.droppedFrames(), kFrames);
}

}  // namespace
}  // namespace kmap
