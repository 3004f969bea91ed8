#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/natives.h"
#include "data/settings.h"
#include "game/script_loop.h"
#include "game/text_hash.h"
#include "scan_fixture.h"

namespace kmap {
namespace {

class ScriptLoopTest : public testing::PluginFolderTest {
protected:
    bool startUp() {
        bridge.gameBuild = host.world.gameBuild();
        bridge.publishScriptSettings(scriptSettingsOf(settings));
        return loop.startUp(folder, bridge);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(loop.tick());
        }
    }

    Settings settings;
    ScriptLoop loop;
};

TEST_F(ScriptLoopTest, QuitBeforeTheFirstTickEndsRightAfterStartUp) {
    bridge.quit = true;
    EXPECT_FALSE(startUp());
    EXPECT_TRUE(host.logged("Minimap blips: game natives available"));
}

TEST_F(ScriptLoopTest, AnotherBuildReportsZerosAndNoMinimapNatives) {
    writeData("game_items.txt", "00000001 c gs:1\n00000002 g gs:2\n00000003 t gs:3\n");
    host.world.setGameBuild(0x11112222);
    ASSERT_TRUE(startUp());
    EXPECT_TRUE(host.logged("Game sync: scanning 0 collectibles through the game"));
    EXPECT_TRUE(host.logged("Minimap blips: game natives not available on this build"));
    EXPECT_FALSE(loop.minimapNativesAvailable());
    // Player publication still works.
    ticks(1);
    EXPECT_TRUE(bridge.readPlayer().valid);
}

TEST_F(ScriptLoopTest, PublishesThePlayerEveryTickAndCountsSteadyTicks) {
    ASSERT_TRUE(startUp());
    ticks(3);
    PlayerState state = bridge.readPlayer();
    auto world = host.world.player();
    EXPECT_TRUE(state.valid);
    EXPECT_EQ(state.tick, 3u);
    EXPECT_NEAR(state.x, world.x, 0.01);
    EXPECT_NEAR(state.y, world.y, 0.01);
    EXPECT_NEAR(state.z, world.z, 0.01);
    EXPECT_FLOAT_EQ(state.extraValue, world.value);
    EXPECT_EQ(loop.validTicks(), 3u);
    EXPECT_EQ(host.waits, 3);

    host.world.setPlayerPresent(false);  // a loading screen
    host.world.setSuppressed(true);
    ticks(1);
    state = bridge.readPlayer();
    EXPECT_FALSE(state.valid);
    EXPECT_TRUE(state.suppressed);
    EXPECT_EQ(state.x, 0.0);
    EXPECT_EQ(state.y, 0.0);
    EXPECT_EQ(state.z, 0.0);
    EXPECT_EQ(state.tick, 4u);
    EXPECT_EQ(loop.validTicks(), 0u);
}

TEST_F(ScriptLoopTest, ANonFinitePositionIsNotPublishedAsValid) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, y, z;
        bool valid;
    };
    const Case cases[] = {
        {kNaN, 20.0f, 5.0f, false},   // a NaN ...
        {10.0f, kNaN, 5.0f, false},   // ... in either coordinate
        {kInf, 20.0f, 5.0f, false},   // an infinity ...
        {10.0f, -kInf, 5.0f, false},  // ... of either sign
        {10.0f, 20.0f, kNaN, true},   // the height is no part of the map position
    };
    ASSERT_TRUE(startUp());
    ticks(40);  // a steady player with a track sample
    ASSERT_EQ(loop.track().size(), 2u);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.z);
        host.override(native::getEntityPosition, [&c](const auto&, auto& result) {
            testing::putResult(result, Vec3f{c.x, c.y, c.z, 0});
            return true;
        });
        ticks(31);  // long enough for a track sample to be due
        const PlayerState state = bridge.readPlayer();
        EXPECT_EQ(state.valid, c.valid);
        EXPECT_EQ(loop.validTicks() > 0, c.valid);
        EXPECT_TRUE(std::isfinite(state.x) && std::isfinite(state.y) && std::isfinite(state.z));
        EXPECT_EQ(state.x, c.valid ? 10.0 : 0.0);
        EXPECT_EQ(state.z, 0.0);
        for (const TrailPoint& point : loop.track()) {
            EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
        }
    }
}

TEST_F(ScriptLoopTest, OptionalPlayerNativesFallBack) {
    host.removeNative(native::getRotationVector);
    host.removeNative(native::getEntityValue);
    host.removeNative(native::isInVehicle);
    host.removeNative(native::querySuppression);
    host.override(native::getEntityHeading, [](const auto&, auto& result) {
        testing::putResult(result, 33.5f);
        return true;
    });
    host.world.enterVehicle();
    host.world.setSuppressed(true);
    ASSERT_TRUE(startUp());
    ticks(1);
    PlayerState state = bridge.readPlayer();
    ASSERT_TRUE(state.valid);
    EXPECT_FLOAT_EQ(state.heading, 33.5f);
    EXPECT_FLOAT_EQ(state.viewHeading, 33.5f);
    EXPECT_EQ(state.extraValue, 0.0f);
    EXPECT_FALSE(state.inVehicle);
    EXPECT_FALSE(state.suppressed);
    EXPECT_EQ(host.calls(native::getRotationVector) + host.calls(native::getEntityValue) +
                  host.calls(native::isInVehicle) + host.calls(native::querySuppression),
              0u);
}

TEST_F(ScriptLoopTest, NoScanAdvancesWhileThePositionIsInvalid) {
    writeData("game_items.txt", "00000001 c gs:1\n");
    addItem(1, 'c', 0, true);
    ASSERT_TRUE(startUp());
    host.world.setPlayerPresent(false);
    ticks(300);
    EXPECT_EQ(host.calls(native::getItemCollected), 0u);
    EXPECT_TRUE(loop.track().empty());
    host.world.setPlayerPresent(true);
    ticks(121);
    EXPECT_EQ(host.calls(native::getItemCollected), 1u);
}

TEST_F(ScriptLoopTest, BlocksGameInputEachTickWhileInteractive) {
    ASSERT_TRUE(startUp());
    ticks(2);
    EXPECT_EQ(host.blockCalls, 0);
    bridge.overlayInteractive = true;
    ticks(3);
    EXPECT_EQ(host.blockCalls, 3);
}

TEST_F(ScriptLoopTest, TeleportRunsBeforeThePlayerIsReadInTheSameTick) {
    ASSERT_TRUE(startUp());
    ticks(1);
    auto start = host.world.player();
    bridge.postTeleport(start.x + 50.0, start.y - 30.0, "Camp", "not ready", "To %s");
    ticks(1);
    PlayerState state = bridge.readPlayer();
    EXPECT_EQ(state.tick, 2u);
    EXPECT_NEAR(state.x, start.x + 50.0, 0.01);
    EXPECT_NEAR(state.y, start.y - 30.0, 0.01);
    EXPECT_EQ(host.notifications, (std::vector<std::string>{"To Camp"}));
    EXPECT_EQ(host.waits, 3);  // the teleport's one frame and the two ticks'
    ticks(1);
    EXPECT_EQ(host.notifications.size(), 1u);
}

TEST_F(ScriptLoopTest, TrackTakesOneSampleEveryThirtyTicksUpTo120) {
    ASSERT_TRUE(startUp());
    ticks(61);
    EXPECT_EQ(loop.track().size(), 3u);  // ticks 1, 31 and 61
    ticks(30 * 130);
    EXPECT_EQ(loop.track().size(), 120u);
}

// The loop works from its own copy: a change reaches it only when it is published.
TEST_F(ScriptLoopTest, DefaultBlipStyleFollowsThePublishedSetting) {
    ASSERT_TRUE(startUp());
    ticks(1);
    EXPECT_EQ(loop.defaultBlipStyle(), textHash("blip_style_pickup_object"));
    settings.minimap_blip_style = "blip_style_other";
    ticks(1);
    EXPECT_EQ(loop.defaultBlipStyle(), textHash("blip_style_pickup_object"));
    bridge.publishScriptSettings(scriptSettingsOf(settings));
    ticks(1);
    EXPECT_EQ(loop.defaultBlipStyle(), textHash("blip_style_other"));
}

TEST_F(ScriptLoopTest, BlipsArePlacedOnceThePlayerIsSteadyAndInTheDefaultStyle) {
    ASSERT_TRUE(startUp());
    BlipTarget target;
    target.key = 1;
    target.x = 10;
    target.y = 20;
    bridge.publishBlipTargets({target});
    ticks(120);
    EXPECT_TRUE(host.world.blips().empty());
    ticks(1);
    ASSERT_EQ(host.world.blips().size(), 1u);
    EXPECT_EQ(host.world.blips()[0].style, textHash("blip_style_pickup_object"));
}

TEST_F(ScriptLoopTest, TheCatalogFileIsReadOnlyWithItsSetting) {
    writeData("minimap_catalog.txt", "blip_style_poi 1 0x33E2E9FD\nblip_chest\n");
    ASSERT_TRUE(startUp());
    EXPECT_TRUE(host.logsStartingWith("Minimap catalog:").empty());
    EXPECT_TRUE(loop.minimap().catalogNames().empty());

    settings.minimap_blip_catalog = true;
    ScriptLoop withCatalog;
    bridge.publishScriptSettings(scriptSettingsOf(settings));
    ASSERT_TRUE(withCatalog.startUp(folder, bridge));
    EXPECT_TRUE(host.logged("Minimap catalog: 2 names to show"));
    EXPECT_EQ(withCatalog.minimap().catalogNames().size(), 2u);
}

// Large lists: no tick asks the game for more than its batch, and the batches are used in full.
TEST_F(ScriptLoopTest, ScanNativeCallsPerTickStayWithinTheBatchSizes) {
    std::string items;
    char line[64];
    for (uint32_t i = 0; i < 300; ++i) {
        const char kinds[] = "cpsgtjmqr";
        char kind = kinds[i % 9];
        uint32_t id = 0x10000 + i;
        std::snprintf(line, sizeof line, "%08X %c pool%u\n", id, kind, i % 3);
        items += line;
        addItem(id, kind, 0, i % 7 == 0);
    }
    writeData("game_items.txt", items);
    // Gang locations read as not cleared, so readStatBool comes from kind m alone.
    host.override(native::isStatValid, [](const auto&, auto&) { return true; });
    ASSERT_TRUE(startUp());

    uint64_t maxChecks = 0;
    uint64_t maxGangSteps = 0;
    uint64_t maxStatReads = 0;
    for (int t = 0; t < 800; ++t) {
        host.resetCounts();
        ASSERT_TRUE(loop.tick());
        maxChecks = std::max(maxChecks, host.calls(native::getItemCollected));
        maxGangSteps = std::max(maxGangSteps, host.calls(native::isStatValid));
        maxStatReads = std::max(maxStatReads,
                                host.calls(native::readStatInt) + host.calls(native::readStatBool));
    }
    EXPECT_EQ(maxChecks, 12u);
    EXPECT_EQ(maxGangSteps, 8u);
    EXPECT_EQ(maxStatReads, 24u);
}

TEST_F(ScriptLoopTest, KitStepsPerTickAreEightWithEveryInventoryAsked) {
    std::string items = "00000001 c gs:1\n";
    char line[64];
    for (uint32_t i = 0; i < 40; ++i) {
        std::snprintf(line, sizeof line, "%08X k gs:%u\n", 0x500 + i, i);
        items += line;
        addItem(0x500 + i, 'k');
    }
    addItem(1, 'c');
    writeData("game_items.txt", items);
    ASSERT_TRUE(startUp());
    uint64_t maxCounts = 0;
    for (int t = 0; t < 400; ++t) {
        host.resetCounts();
        ASSERT_TRUE(loop.tick());
        maxCounts = std::max(maxCounts, host.calls(native::getInventoryCount));
    }
    EXPECT_EQ(maxCounts, 8u * 3u);  // 8 kits, none owned, each asked in the 3 inventories
}

TEST_F(ScriptLoopTest, ProbeNativeCallsPerTickStayWithinTheirLimits) {
    writeData("game_items.txt", "00000001 c gs:1\n");
    addItem(1, 'c');
    std::string names;
    std::string stats;
    char line[64];
    for (uint32_t i = 0; i < 100; ++i) {
        names += "name" + std::to_string(i) + "\n";
        std::snprintf(line, sizeof line, "stat.%08X int 0x123 0x%X\n", i, i);
        stats += line;
    }
    writeFile("probe_names.txt", names);
    writeData("stat_probe.txt", stats);
    settings.stat_probe = true;
    ASSERT_TRUE(startUp());
    EXPECT_TRUE(host.logged("Game probe: 100 candidate names to try"));
    EXPECT_TRUE(host.logged("Stat probe: 100 statistics to read"));
    uint64_t maxNames = 0;
    uint64_t maxEntries = 0;
    for (int t = 0; t < 400; ++t) {
        host.resetCounts();
        ASSERT_TRUE(loop.tick());
        maxNames = std::max(maxNames, host.calls(native::getItemTurnedIn));
        maxEntries = std::max(maxEntries, host.calls(native::isStatValid));  // 2 owners each
    }
    EXPECT_EQ(maxNames, 40u);
    EXPECT_EQ(maxEntries, 2u * 24u);
    EXPECT_TRUE(
        host.logged("Game probe: done, 0 of 100 names answered non-zero "
                    "(probe_results.txt)"));
    EXPECT_TRUE(host.logged("Stat probe: done (stat_probe_results.txt)"));
}

}  // namespace
}  // namespace kmap
