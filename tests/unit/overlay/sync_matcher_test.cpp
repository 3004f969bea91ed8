#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_item_catalog.h"
#include "overlay/learned_items.h"
#include "overlay/sync_matcher.h"

namespace kmap {
namespace {

using Keys = std::vector<std::string>;

constexpr const char* kCatalog =
    "00000001 c mg:1\n"
    "00000002 c mg:999\n"  // names a marker that may not exist: still its key
    "00000010 s coins\n"
    "00000011 s coins\n"
    "= coins mg:20\n"
    "= coins mg:21\n"
    "= coins mg:22\n"
    "00000030 p chests\n"
    "00000031 p chests\n"
    "@ chests mg:30\n"
    "@ chests mg:31\n"
    "00000040 n murals\n"
    "00000041 n murals\n"
    "@ murals mg:40\n"
    "@ murals mg:41\n"
    "00000050 j jumps\n"
    "@ jumps mg:50\n"
    "@ jumps mg:51\n"
    "00000060 p nopool\n"
    "00000070 s emptypool\n"
    "00000080 t mg:80\n";

class SyncMatcherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(catalog.parse(kCatalog)); }
    Keys resolve(std::vector<uint32_t> ids, const LearnedItems* pairs = nullptr) {
        Keys out;
        matcher.resolve(ids, out, pairs);
        return out;
    }

    GameItemCatalog catalog;
    SyncMatcher matcher{catalog};
    LearnedItems learned;
};

TEST_F(SyncMatcherTest, ItemsNameTheirOwnMarker) {
    EXPECT_EQ(resolve({0x1, 0x2, 0x80, 0xDEAD}), (Keys{"mg:1", "mg:999", "mg:80"}));
    // No memory for these: a repeat resolves again.
    EXPECT_EQ(resolve({0x1}), (Keys{"mg:1"}));
}

TEST_F(SyncMatcherTest, ACountPoolCompletesOnceWithDistinctIds) {
    EXPECT_EQ(resolve({0x10, 0x10}), Keys{});
    EXPECT_EQ(resolve({0x10}), Keys{});
    EXPECT_EQ(resolve({0x11}), (Keys{"mg:20", "mg:21", "mg:22"}));
    EXPECT_EQ(resolve({0x11, 0x10}), Keys{});
    // A kind s item whose pool has no marker lines, and an unknown pool, give nothing.
    EXPECT_EQ(resolve({0x70}), Keys{});
}

TEST_F(SyncMatcherTest, ACategoryEmitsItsPoolOnce) {
    EXPECT_EQ(resolve({0x40}), (Keys{"mg:40", "mg:41"}));
    EXPECT_EQ(resolve({0x40, 0x41}), Keys{});
    Keys out;
    matcher.emitPool("murals", out);
    matcher.emitPool("no_such_pool", out);
    EXPECT_TRUE(out.empty());
}

TEST_F(SyncMatcherTest, APositionPoolIsEmittedWhenEveryItemWasSeen) {
    EXPECT_EQ(resolve({0x30}), Keys{});
    EXPECT_EQ(resolve({0x30}), Keys{});  // the same id twice is still one item
    EXPECT_EQ(resolve({0x31}), (Keys{"mg:30", "mg:31"}));
    EXPECT_EQ(resolve({0x31}), Keys{});
    // One item for two markers never completes.
    EXPECT_EQ(resolve({0x50}), Keys{});
    EXPECT_EQ(resolve({0x50}), Keys{});
    // No position pool: nothing.
    EXPECT_EQ(resolve({0x60}), Keys{});
}

TEST_F(SyncMatcherTest, ALearntPairCountsOnlyInsideTheItemsPool) {
    learned.parse(
        "00000050 mg:51\n"
        "00000030 mg:41\n"     // a marker of another pool: a wrong line
        "00000060 mg:999\n");  // the item has no pool
    EXPECT_EQ(resolve({0x50}, &learned), Keys{"mg:51"});
    EXPECT_EQ(resolve({0x50}, &learned), Keys{"mg:51"});
    EXPECT_EQ(resolve({0x50}), Keys{});  // without the pairs
    EXPECT_EQ(resolve({0x30}, &learned), Keys{});
    EXPECT_EQ(resolve({0x60}, &learned), Keys{});
    // The learnt marker comes first, the completed pool after it.
    learned.parse("00000031 mg:31\n");
    EXPECT_EQ(resolve({0x31}, &learned), (Keys{"mg:31", "mg:30", "mg:31"}));
}

}  // namespace
}  // namespace kmap
