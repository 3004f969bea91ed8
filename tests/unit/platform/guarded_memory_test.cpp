#include "platform/guarded_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kmap::platform {
namespace {

TEST(ReadableSpans, CoversARangeOnlyWhereKnownSpansHoldEveryByte) {
    ReadableSpans spans;
    spans.add(0x1000, 0x2000);
    spans.add(0x3000, 0x4000);
    spans.add(0x2000, 0x3000);  // joins the two
    spans.add(0x9000, 0x9000);  // empty: not learnt
    EXPECT_EQ(spans.size(), 3u);
    struct Case {
        uint64_t start;
        size_t size;
        bool covered;
    };
    const Case cases[] = {
        {0x1000, 0x1000, true}, {0x1FF8, 16, true},
        {0x1000, 0x3000, true}, {0x3FF8, 8, true},
        {0x3FF8, 9, false},     {0x0FFF, 2, false},
        {0x5000, 1, false},     {~uint64_t{0} - 4, 16, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spans.covers(c.start, c.size), c.covered) << std::hex << c.start << " " << c.size;
    }
    spans.clear();
    EXPECT_FALSE(spans.covers(0x1000, 8));
}

TEST(ReadableSpans, WhenFullTheOldestMakesRoom) {
    ReadableSpans spans;
    for (uint64_t i = 0; i <= ReadableSpans::kMostSpans; ++i) {
        spans.add(0x10000 * (i + 1), 0x10000 * (i + 1) + 0x100);
    }
    EXPECT_EQ(spans.size(), ReadableSpans::kMostSpans);
    EXPECT_FALSE(spans.covers(0x10000, 8));
    EXPECT_TRUE(spans.covers(0x20000, 8));
    EXPECT_TRUE(spans.covers(0x10000 * (ReadableSpans::kMostSpans + 1), 8));
}

TEST(GuardedMemory, CopiesWithKnownSpansAndForgetsThemAfterAFailedCopy) {
    std::vector<uint64_t> source(512, 0x5A5A5A5A5A5A5A5Aull);
    const uint64_t address = reinterpret_cast<uintptr_t>(source.data());
    ReadableSpans spans;
    for (int round = 0; round < 2; ++round) {  // the second round may use what the first learnt
        uint64_t copied[4] = {};
        ASSERT_TRUE(guardedMemoryCopy(address + 8, copied, sizeof copied, &spans));
        EXPECT_EQ(copied[3], source[4]);
        source[4] = 7;
    }
#ifdef _WIN32
    // Only the Windows copy asks which pages are readable, and so learns.
    EXPECT_TRUE(spans.covers(address, source.size() * 8));
#endif
    uint8_t byte = 0;
    EXPECT_FALSE(guardedMemoryCopy(0x10, &byte, 1, &spans));
    EXPECT_EQ(spans.size(), 0u);
}

}  // namespace
}  // namespace kmap::platform
