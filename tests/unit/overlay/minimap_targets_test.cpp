#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/minimap_targets.h"
#include "game/text_hash.h"
#include "../game/sync_fixture.h"

namespace kmap {
namespace {

class MinimapTargetsTest : public testing::OverlayFolderTest {
protected:
    void SetUp() override {
        OverlayFolderTest::SetUp();
        writeData("minimap_icons.txt",
                  "label c item\n"
                  "style_chest sprite_chest Chests\n"
                  "style_group - Collectibles\n");
        ASSERT_TRUE(
            catalog.parse("00000011 c mg:11\n"
                          "00000012 k mg:12\n"
                          "00000099 k mg:11\n"  // a second item of a key: the first wins
                          "00000013 p mg:13\n"));
        loadMarkers({{11, 0, 10, 0}, {12, 1, 20, 0}, {13, 2, 30, 0}, {14, 0, 1000, 0}});
        state.settings.minimap_blips = 3;
        state.settings.minimap_blip_range = 300;
        state.settings.overlay_enabled = true;
        targets.start(folder / "data", state.settings, catalog);
        player.valid = true;
    }
    uint64_t generation() const { return bridge.blipGeneration; }

    GameItemCatalog catalog;
    MinimapTargets targets;
    PlayerState player;
};

TEST_F(MinimapTargetsTest, EachTargetGetsItsRuleAndLabel) {
    EXPECT_TRUE(host.logged("Minimap blips: 2 icon rule(s)"));
    EXPECT_TRUE(host.logged("Minimap blips: up to 3 within 300 m, style blip_style_pickup_object"));
    std::vector<BlipTarget> out;
    targets.choose(state.markers, state.settings, player, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].key, markerKeyHash("mg:11"));
    EXPECT_EQ(out[0].x, 10.0);
    EXPECT_EQ(out[0].rule, 0);  // by its category
    EXPECT_EQ(out[0].style, textHash("style_chest"));
    EXPECT_EQ(out[0].sprite, textHash("sprite_chest"));
    EXPECT_EQ(out[0].label, 0x11u);  // "label c item"
    EXPECT_EQ(out[1].rule, 1);       // Flamingos: by its group
    EXPECT_EQ(out[1].style, textHash("style_group"));
    EXPECT_EQ(out[1].sprite, 0u);
    EXPECT_EQ(out[1].label, 0x12u);  // kits carry their own id
    EXPECT_EQ(out[2].rule, -1);      // a shop: no rule
    EXPECT_EQ(out[2].style, 0u);
    EXPECT_EQ(out[2].label, 0x33e2e9fdu);  // no c, g or k item: the label of '*'

    // Hidden categories and other sources take no part.
    state.markers.databases[1].categories[2].visible = false;
    targets.choose(state.markers, state.settings, player, out);
    EXPECT_EQ(out.size(), 2u);
    state.settings.source = DataSource::Gamersky;
    targets.choose(state.markers, state.settings, player, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(MinimapTargetsTest, TwoMarkersEquallyNearAlwaysGiveTheSameOne) {
    loadMarkers({{21, 0, 0, 50}, {20, 0, 50, 0}, {22, 0, -50, 0}});
    state.settings.minimap_blips = 1;
    std::vector<BlipTarget> out;
    for (int i = 0; i < 3; ++i) {
        targets.choose(state.markers, state.settings, player, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].key, markerKeyHash("mg:20"));  // the smallest key of the three
    }
}

TEST_F(MinimapTargetsTest, PublishesOnceASecondAndOnlyWhatChanged) {
    targetsFrame(targets, 10.0, player);
    EXPECT_EQ(generation(), 1u);
    ASSERT_EQ(targets.published().size(), 3u);
    targetsFrame(targets, 10.5, player);  // not a second yet
    targetsFrame(targets, 11.0, player);  // nothing changed
    targetsFrame(targets, 12.0, player);
    EXPECT_EQ(generation(), 1u);

    state.markers.markCollected({"mg:11"}, false);
    targetsFrame(targets, 12.5, player);
    EXPECT_EQ(generation(), 1u);
    targetsFrame(targets, 13.0, player);
    EXPECT_EQ(generation(), 2u);
    EXPECT_EQ(bridge.blipTargets.size(), 2u);

    // The game's map open: the blips go, and come back with the map closed.
    state.mapView.open = true;
    targetsFrame(targets, 14.0, player);
    EXPECT_EQ(generation(), 3u);
    EXPECT_TRUE(bridge.blipTargets.empty());
    targetsFrame(targets, 15.0, player);
    EXPECT_EQ(generation(), 3u);
    state.mapView.open = false;
    targetsFrame(targets, 16.0, player);
    EXPECT_EQ(generation(), 4u);
    EXPECT_EQ(bridge.blipTargets.size(), 2u);

    // Without a known player nothing is sent, whatever changed.
    player.valid = false;
    state.settings.minimap_blips = 0;
    targetsFrame(targets, 17.0, player);
    EXPECT_EQ(generation(), 4u);
    // The setting at 0: one empty list, then nothing.
    player.valid = true;
    targetsFrame(targets, 18.0, player);
    EXPECT_EQ(generation(), 5u);
    EXPECT_TRUE(bridge.blipTargets.empty());
    targetsFrame(targets, 19.0, player);
    state.settings.minimap_blips = 3;
    state.settings.overlay_enabled = false;
    targetsFrame(targets, 20.0, player);
    EXPECT_EQ(generation(), 5u);
}

TEST_F(MinimapTargetsTest, NothingNearbyPublishesNothing) {
    player.x = 3000;
    targetsFrame(targets, 1.0, player);
    targetsFrame(targets, 2.0, player);
    EXPECT_EQ(generation(), 0u);
}

TEST_F(MinimapTargetsTest, NoRuleFileGivesTheBuiltInRuleAndNoCountLine) {
    std::filesystem::remove(folder / "data" / "minimap_icons.txt");
    host.log.clear();
    state.settings.minimap_blips = 0;
    MinimapTargets other;
    other.start(folder / "data", state.settings, catalog);
    EXPECT_TRUE(host.logged("Minimap blips: 1 icon rule(s)"));
    EXPECT_TRUE(host.logsStartingWith("Minimap blips: up to").empty());
    EXPECT_EQ(other.rules().rules()[0].match, "Unique Weapon Variant");
}

}  // namespace
}  // namespace kmap
