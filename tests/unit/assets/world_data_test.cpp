#include "worlddata/world_data.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kmap::worlddata {
namespace {

constexpr std::string_view kSmallWorld =
    "# a tiny world\r\n"
    "karvona-world 1\n"
    "build 6AF783D4\n"
    "bounds -100 -100 100 100\n"
    "player 1.5 -2 3.25 90 200 1\n"
    "vehicle 5 5 3 180\n"
    "heights 3 2 -100 -100 100\n"
    "hrow 0 0 10 20\n"
    "hrow 1 30 40 50\n"
    "place 10 -20 Old Harbor\n"
    "category 0000A001 00000000 2 Murals\n"
    "item 11111111 collect 0000A001 00000000 1 2 3 1 c mg:5\n"
    "item 22222222 collect 0000A001 00000000 4 5 6 0 - -\n"
    "item 33333333 kit 00000000 00000000 7 8 9 1 k gs:9\n"
    "item 44444444 gang 00000000 00000000 7 8 9 0 g gs:10\n"
    "item 55555555 completion 00000000 00000000 0 0 0 1 t mg:7\n"
    "stat 12345678 00000003 0000000000000000 int 4 count.things\n"
    "inventory 0 000000010000C001\n"
    "inventory 1 000000020000C002\n"
    "owned 000000020000C002 33333333 1\n"
    "style 1A2B3C4D blip_style_pickup_object\n"
    "sprite 0BADF00D blip_card\n"
    "label 33E2E9FD Collectible\n";

TEST(WorldData, ParsesEveryRecordAndWritesItBackUnchanged) {
    const auto r = parseWorldData(kSmallWorld);
    ASSERT_TRUE(r.world) << r.errorLine << ": " << r.error;
    const WorldData& w = *r.world;
    EXPECT_EQ(w.build, 0x6af783d4u);
    EXPECT_EQ(w.player.characterSlot, 1);
    EXPECT_DOUBLE_EQ(w.player.z, 3.25);
    ASSERT_EQ(w.labels.size(), 1u);
    EXPECT_EQ(w.labels[0].name, "Old Harbor");
    ASSERT_EQ(w.items.size(), 5u);
    EXPECT_EQ(w.items[1].kind, '-');
    EXPECT_EQ(w.items[2].track, ItemTrack::Kit);
    EXPECT_EQ(w.inventories[1].id, 0x000000020000C002ull);
    EXPECT_EQ(w.stats[0].name, "count.things");
    EXPECT_EQ(w.blipLabels[0].hash, 0x33e2e9fdu);

    const std::string text = formatWorldData(w);
    const auto again = parseWorldData(text);
    ASSERT_TRUE(again.world) << again.errorLine << ": " << again.error;
    EXPECT_EQ(*again.world, w);
    EXPECT_EQ(formatWorldData(*again.world), text);
}

TEST(WorldData, HeightsAreBilinearAndClampedAtTheEdge) {
    const auto r = parseWorldData(kSmallWorld);
    ASSERT_TRUE(r.world);
    const HeightGrid& g = r.world->heights;
    EXPECT_DOUBLE_EQ(g.heightAt(-100, -100), 0);
    EXPECT_DOUBLE_EQ(g.heightAt(100, 0), 50);
    EXPECT_DOUBLE_EQ(g.heightAt(-50, -50), 20);   // middle of the first cell
    EXPECT_DOUBLE_EQ(g.heightAt(-500, 900), 30);  // outside: the nearest corner
    EXPECT_DOUBLE_EQ(g.heightAt(INFINITY, -INFINITY), 20);
    EXPECT_TRUE(std::isnan(g.heightAt(NAN, 0)));
    EXPECT_DOUBLE_EQ(HeightGrid{}.heightAt(1, 1), 0);
}

TEST(WorldData, ItemStatisticKeysFollowTheTrack) {
    GameItemData gang{.id = 0x44444444, .track = ItemTrack::Gang};
    const auto g = itemStatKey(gang);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->nameHash, kGangStatHash);
    EXPECT_EQ(g->index, 0u);
    EXPECT_EQ(g->owner, 0x44444444u);
    EXPECT_TRUE(g->isBool);
    GameItemData robbed{.id = 7, .track = ItemTrack::Robbed};
    const auto q = itemStatKey(robbed);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->nameHash, nameHash("ROBBED"));
    EXPECT_EQ(q->index, 7u);
    EXPECT_EQ(q->owner, nameHash("story000"));
    EXPECT_FALSE(q->isBool);
    EXPECT_FALSE(itemStatKey(GameItemData{.track = ItemTrack::Kit}));
}

// Each case replaces one line of the small world and expects an error on that line.
TEST(WorldData, RejectsBrokenLinesWithTheirNumber) {
    struct Case {
        std::string_view from, to;
        int line;
    };
    const Case cases[] = {
        {"karvona-world 1", "karvona-world 2", 2},
        {"build 6AF783D4", "build 6AF783D4X", 3},
        {"bounds -100 -100 100 100", "bounds 100 -100 -100 100", 4},
        {"player 1.5 -2 3.25 90 200 1", "player 1.5 -2 3.25 90 200 3", 5},
        {"player 1.5 -2 3.25 90 200 1", "player 1.5 -2 nan 90 200 1", 5},
        {"hrow 1 30 40 50", "hrow 1 30 40", 9},
        {"hrow 0 0 10 20", "hrow 1 0 10 20", 8},
        {"hrow 1 30 40 50", "# no second row", 23},
        {"item 22222222 collect", "item 11111111 collect", 13},
        {"item 22222222 collect 0000A001", "item 22222222 collect 0000A002", 13},
        {"item 22222222 collect 0000A001 00000000 4 5 6 0 - -", "item 22222222 walk", 13},
        {"category 0000A001 00000000 2", "category 0000A001 00000000 1", 13},
        {"owned 000000020000C002 33333333 1", "owned 000000020000C002 33333333 0", 14},
        {"owned 000000020000C002", "owned 000000030000C002", 20},
        {"inventory 1 000000020000C002", "inventory 0 000000020000C003", 19},
        {"stat 12345678 00000003 0000000000000000",
         "stat 12345678 00000003 0000000000000000 "
         "float 4 x\n# ",
         17},
        {"sprite 0BADF00D blip_card", "sprite 0BADF00D", 22},
        {"label 33E2E9FD", "tag 33E2E9FD", 23},
    };
    for (const Case& c : cases) {
        std::string text(kSmallWorld);
        const auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        const auto r = parseWorldData(text);
        EXPECT_FALSE(r.world) << c.to;
        EXPECT_EQ(r.errorLine, c.line) << c.to << ": " << r.error;
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(WorldData, AStatisticMayNotRepeatAnItemsOwnKey) {
    std::string text(kSmallWorld);
    text += "stat 7B9F9321 00000000 0000000044444444 bool 1\n";
    const auto r = parseWorldData(text);
    EXPECT_FALSE(r.world);
    EXPECT_EQ(r.errorLine, 24);
}

TEST(WorldData, EmptyTextHasNoHeader) {
    const auto r = parseWorldData("");
    EXPECT_FALSE(r.world);
    EXPECT_EQ(r.errorLine, 1);
}

}  // namespace
}  // namespace kmap::worlddata
