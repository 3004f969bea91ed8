#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/natives.h"
#include "game/minimap_blips.h"
#include "overlay/minimap_targets.h"
#include "game/text_hash.h"
#include "sync_fixture.h"

namespace kmap {
namespace {

BlipTarget target(uint64_t key, double x, double y, uint32_t style = 0, int32_t rule = -1) {
    BlipTarget t;
    t.key = key;
    t.x = x;
    t.y = y;
    t.style = style;
    t.rule = rule;
    return t;
}

class MinimapBlipsTest : public testing::OverlayFolderTest {
protected:
    void SetUp() override {
        OverlayFolderTest::SetUp();
        blips.startUp(true, true, true);
    }
    // Steady long enough for blips (over 120 ticks), not yet for the catalog (over 240).
    MinimapTick tick(uint64_t nowMs = 1000, uint64_t validTicks = 200) {
        const standin::PlayerSnapshot world = host.world.player();
        MinimapTick now;
        now.validTicks = validTicks;
        now.player.valid = true;
        now.player.x = world.x;
        now.player.y = world.y;
        now.player.z = world.z;
        now.defaultStyle = kDefault;
        now.nowMilliseconds = nowMs;
        return now;
    }
    void step(uint64_t nowMs = 1000) { blips.tick(tick(nowMs), bridge); }
    void steadyStep(uint64_t nowMs) { blips.tick(tick(nowMs, 241), bridge); }
    // The world's blips as (x, y), in the order the game holds them.
    std::vector<std::pair<float, float>> places() const {
        std::vector<std::pair<float, float>> out;
        for (const standin::WorldBlip& b : host.world.blips()) {
            out.emplace_back(b.x, b.y);
        }
        return out;
    }
    uint64_t calls(NativeId id) const { return host.world.nativeCalls(id); }

    static constexpr uint32_t kDefault = 0xD0D0D0D0;
    MinimapBlips blips;
};

using Places = std::vector<std::pair<float, float>>;

TEST_F(MinimapBlipsTest, BlipsFollowTheListOnePublicationAtATime) {
    BlipTarget a = target(1, 10, 20, 0x5151);
    a.sprite = 0x77;
    a.label = 0x33e2e9fd;
    bridge.publishBlipTargets({a, target(2, 30, 40)});
    step();
    ASSERT_EQ(host.world.blips().size(), 2u);
    const standin::WorldBlip first = host.world.blips()[0];
    EXPECT_EQ(first.style, 0x5151u);
    EXPECT_EQ(first.sprite, 0x77u);
    EXPECT_EQ(first.spriteFlag, 1u);
    EXPECT_EQ(first.label, 0x33e2e9fdu);
    EXPECT_FLOAT_EQ(first.z, static_cast<float>(host.world.player().z));
    EXPECT_EQ(host.world.blips()[1].style, kDefault);  // no style of its own
    EXPECT_EQ(host.world.blips()[1].sprite, 0u);

    // Nothing new published: the step asks the game nothing.
    const uint64_t exists = calls(NativeId::blipExists);
    step();
    step();
    EXPECT_EQ(calls(NativeId::blipExists), exists);

    // Key 1 stays with its blip, key 2 leaves, key 3 comes.
    bridge.publishBlipTargets({target(3, 50, 60), a});
    step();
    ASSERT_EQ(host.world.blips().size(), 2u);
    EXPECT_EQ(host.world.blips()[0].handle, first.handle);
    EXPECT_EQ(places(), (Places{{10, 20}, {50, 60}}));

    // An empty list removes them all.
    bridge.publishBlipTargets({});
    step();
    EXPECT_TRUE(host.world.blips().empty());
    EXPECT_TRUE(blips.blips().empty());
}

TEST_F(MinimapBlipsTest, TargetsOfOneKeyMatchOneBlipEach) {
    bridge.publishBlipTargets({target(7, 1, 1), target(7, 2, 2)});
    step();
    EXPECT_EQ(host.world.blips().size(), 2u);
    bridge.publishBlipTargets({target(7, 1, 1)});
    step();
    EXPECT_EQ(host.world.blips().size(), 1u);
    bridge.publishBlipTargets({target(7, 1, 1), target(7, 1, 1), target(7, 1, 1)});
    step();
    EXPECT_EQ(host.world.blips().size(), 3u);
}

TEST_F(MinimapBlipsTest, AGoneBlipIsPlacedAgain) {
    bridge.publishBlipTargets({target(1, 10, 20)});
    step();
    uint64_t slot = host.world.blips()[0].handle;
    std::array<uint8_t, 32> result{};
    const uint64_t word = reinterpret_cast<uintptr_t>(&slot);
    host.world.callNative(native::removeBlip, &word, 1, result);  // the game dropped it
    bridge.publishBlipTargets({target(1, 10, 20)});
    step();
    ASSERT_EQ(host.world.blips().size(), 1u);
    EXPECT_NE(host.world.blips()[0].handle, slot);
}

TEST_F(MinimapBlipsTest, AStyleTheGameRefusesFallsBackToTheDefaultOne) {
    host.world.setBlipHashes({kDefault}, {}, {});
    bridge.publishBlipTargets({target(1, 10, 20, 0x5151, 4)});
    step();
    ASSERT_EQ(host.world.blips().size(), 1u);
    EXPECT_EQ(host.world.blips()[0].style, kDefault);
    EXPECT_EQ(calls(NativeId::addBlip), 2u);
    EXPECT_FALSE(blips.stopped());
    const auto lines = host.logsStartingWith("Minimap blips: rule 4 blip at (10, 20, ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(") -> handle=1 exists=1 style=D0D0D0D0 sprite=00000000 label=00000000"),
              std::string::npos)
        << lines[0];
}

TEST_F(MinimapBlipsTest, ARefusedBlipStopsTheFeatureForTheRun) {
    bridge.publishBlipTargets({target(1, 10, 20)});
    step();
    host.world.setRefuseBlips(true);
    bridge.publishBlipTargets({target(1, 10, 20), target(2, 30, 40), target(3, 50, 60)});
    step();
    EXPECT_TRUE(blips.stopped());
    EXPECT_TRUE(
        host.logged("Minimap blips: the game refused the blip, feature stopped for this session"));
    // One attempt (the default style has no second), none for the target after it.
    EXPECT_EQ(calls(NativeId::addBlip), 2u);
    // The blip placed before stays; nothing more happens.
    host.world.setRefuseBlips(false);
    bridge.publishBlipTargets({});
    step();
    EXPECT_EQ(places(), (Places{{10, 20}}));
    EXPECT_EQ(host.logsStartingWith("Minimap blips: the game refused").size(), 1u);
}

TEST_F(MinimapBlipsTest, TheFirstTwoBlipsOfEachRuleAreLogged) {
    bridge.publishBlipTargets({target(1, 1, 0, 0, 0), target(2, 2, 0, 0, 0), target(3, 3, 0, 0, 0),
                               target(4, 4, 0, 0, -1)});
    step();
    bridge.publishBlipTargets({target(5, 5, 0, 0, 0), target(6, 6, 0, 0, -1)});
    step();
    EXPECT_EQ(host.logsStartingWith("Minimap blips: rule 0 blip at").size(), 2u);
    EXPECT_EQ(host.logsStartingWith("Minimap blips: rule -1 blip at").size(), 2u);
}

TEST_F(MinimapBlipsTest, NoStepWhileSuppressedUnsteadyOrWithoutNatives) {
    bridge.publishBlipTargets({target(1, 10, 20)});
    MinimapTick now = tick();
    now.player.suppressed = true;
    blips.tick(now, bridge);
    now = tick();
    now.validTicks = 120;
    blips.tick(now, bridge);
    MinimapBlips without;
    without.startUp(false, true, true);
    without.tick(tick(), bridge);
    EXPECT_TRUE(host.world.blips().empty());
    // The list waits for the first step that may run.
    step();
    EXPECT_EQ(host.world.blips().size(), 1u);
}

TEST_F(MinimapBlipsTest, TheCatalogLaysOutRingsAndGoesAfterFiveMinutes) {
    std::string names = "# thirteen names and one more style\n";
    for (int i = 0; i < 12; ++i) {
        names += "blip_sprite_" + std::to_string(i) + " " + (i == 1 ? "0" : "1") + "\n";
    }
    names += "blip_style_poi 1 0x33E2E9FD\n";
    writeData("minimap_catalog.txt", names);
    blips.loadCatalog(folder / "data" / "minimap_catalog.txt");
    EXPECT_TRUE(host.logged("Minimap catalog: 13 names to show"));

    bridge.publishBlipTargets({target(1, 10, 20)});
    step();
    ASSERT_EQ(host.world.blips().size(), 1u);  // not steady for long enough yet: normal blips

    host.world.placePlayer(100, 200);
    const standin::PlayerSnapshot player = host.world.player();
    steadyStep(5000);
    EXPECT_TRUE(blips.catalogActive());
    const std::vector<standin::WorldBlip> placed = host.world.blips();
    ASSERT_EQ(placed.size(), 13u);  // the normal blip went
    const struct {
        size_t index;
        double x, y;
    } spots[] = {
        {0, 0, 40},   // 12 o'clock
        {3, 40, 0},   // 3 o'clock
        {6, 0, -40},  // 6 o'clock
        {9, -40, 0},  // 9 o'clock
        {12, 0, 80},  // the 13th: second ring, 12 o'clock
    };
    for (const auto& s : spots) {
        EXPECT_NEAR(placed[s.index].x, player.x + s.x, 0.01) << s.index;
        EXPECT_NEAR(placed[s.index].y, player.y + s.y, 0.01) << s.index;
        EXPECT_FLOAT_EQ(placed[s.index].z, static_cast<float>(player.z));
    }
    EXPECT_EQ(placed[0].style, kDefault);  // a sprite name: the default style and the sprite
    EXPECT_EQ(placed[0].sprite, textHash("blip_sprite_0"));
    EXPECT_EQ(placed[0].spriteFlag, 1u);
    EXPECT_EQ(placed[1].spriteFlag, 0u);
    EXPECT_EQ(placed[12].style, textHash("blip_style_poi"));  // a style name: no sprite
    EXPECT_EQ(placed[12].sprite, 0u);
    EXPECT_EQ(placed[12].label, 0x33E2E9FDu);
    EXPECT_TRUE(
        host.logged("Minimap catalog: ring 2 (80 m), 12 o'clock: blip_style_poi flag=1 "
                    "label=33E2E9FD -> handle=14 exists=1"));
    EXPECT_TRUE(
        host.logged("Minimap catalog: ring 1 (40 m), 1 o'clock: blip_sprite_1 flag=0 "
                    "label=00000000 -> handle=3 exists=1"));

    // While it shows, new lists wait.
    bridge.publishBlipTargets({target(1, 10, 20), target(2, 30, 40)});
    step(5000 + 299999);
    EXPECT_EQ(host.world.blips().size(), 13u);
    step(5000 + 300000);
    EXPECT_TRUE(host.logged("Minimap catalog: removed"));
    EXPECT_FALSE(blips.catalogActive());
    step(5000 + 300001);
    EXPECT_EQ(places(), (Places{{10, 20}, {30, 40}}));
    // Once per run.
    step(900000);
    EXPECT_EQ(host.logsStartingWith("Minimap catalog: ring").size(), 13u);
}

TEST_F(MinimapBlipsTest, ExpiredCatalogPlacesTheLastListAgainWithoutANewOne) {
    writeData("minimap_catalog.txt", "blip_style_poi\n");
    blips.loadCatalog(folder / "data" / "minimap_catalog.txt");
    bridge.publishBlipTargets({target(1, 10, 20)});
    step();
    steadyStep(1000);
    ASSERT_EQ(host.world.blips().size(), 1u);
    EXPECT_EQ(host.world.blips()[0].style, textHash("blip_style_poi"));
    step(300000 + 1000);
    EXPECT_EQ(places(), (Places{{10, 20}}));
}

TEST_F(MinimapBlipsTest, OnlyFortyEightCatalogBlipsAndRefusalsDoNotStopIt) {
    std::string names;
    for (int i = 0; i < 50; ++i) {
        names += "name" + std::to_string(i) + "\n";
    }
    writeData("minimap_catalog.txt", names);
    blips.loadCatalog(folder / "data" / "minimap_catalog.txt");
    host.world.setRefuseBlips(true);
    steadyStep(1000);
    EXPECT_EQ(host.logsStartingWith("Minimap catalog: ring").size(), 48u);
    EXPECT_TRUE(
        host.logged("Minimap catalog: ring 4 (160 m), 11 o'clock: name47 flag=1 "
                    "label=00000000 -> handle=0 exists=0"));
    EXPECT_FALSE(blips.stopped());
}

// Both halves over the bridge: the overlay's targets and the script's blips follow the player.
TEST_F(MinimapBlipsTest, BlipsFollowTheNearestUncollectedAsThePlayerWalks) {
    std::vector<testing::TestMarker> markers;
    for (int i = 0; i <= 10; ++i) {
        markers.push_back({100 + i, 0, i * 100.0, 0});
    }
    loadMarkers(markers);
    state.settings.minimap_blips = 2;
    state.settings.minimap_blip_range = 150;
    state.settings.overlay_enabled = true;
    GameItemCatalog catalog;
    MinimapTargets targets;
    targets.start(folder / "data", state.settings, catalog);
    double clock = 0;
    auto walkTo = [&](double x) {
        host.world.placePlayer(x, 0);
        MinimapTick now = tick();
        targetsFrame(targets, clock += 1.0, now.player);
        blips.tick(now, bridge);
    };
    walkTo(0);
    EXPECT_EQ(places(), (Places{{0, 0}, {100, 0}}));
    walkTo(540);
    EXPECT_EQ(places(), (Places{{500, 0}, {600, 0}}));
    state.markers.markCollected({"mg:105"}, false);
    walkTo(540);
    EXPECT_EQ(places(), (Places{{600, 0}, {400, 0}}));
    state.mapView.open = true;
    walkTo(540);
    EXPECT_TRUE(host.world.blips().empty());
    state.mapView.open = false;
    walkTo(1000);
    EXPECT_EQ(places(), (Places{{1000, 0}, {900, 0}}));
    state.settings.minimap_blips = 0;
    walkTo(1000);
    EXPECT_TRUE(host.world.blips().empty());
}

}  // namespace
}  // namespace kmap
