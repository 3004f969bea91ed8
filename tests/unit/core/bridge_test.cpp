#include <gtest/gtest.h>

#include <thread>

#include "core/game_bridge.h"

namespace kmap {
namespace {

TEST(GameBridge, OnlyTheLastTeleportBeforeATakeIsKept) {
    GameBridge bridge;
    EXPECT_FALSE(bridge.takeTeleport().has_value());
    bridge.postTeleport(1.0, 2.0, "first", "not ready 1", "done 1 %s %f %f %f");
    bridge.postTeleport(3.5, -4.5, "second", "not ready 2", "done 2 %s %f %f %f");
    const std::optional<TeleportRequest> taken = bridge.takeTeleport();
    ASSERT_TRUE(taken.has_value());
    EXPECT_TRUE(taken->pending);
    EXPECT_EQ(taken->x, 3.5);
    EXPECT_EQ(taken->y, -4.5);
    EXPECT_EQ(taken->title, "second");
    EXPECT_EQ(taken->notReadyText, "not ready 2");
    EXPECT_EQ(taken->doneText, "done 2 %s %f %f %f");
    EXPECT_FALSE(bridge.takeTeleport().has_value());
}

TEST(GameBridge, PlayerStateIsCopiedWhole) {
    GameBridge bridge;
    PlayerState state;
    state.valid = true;
    state.x = 10.25;
    state.y = -3.5;
    state.z = 7.0;
    state.heading = 90.0f;
    state.viewHeading = 45.0f;
    state.extraValue = 0.5f;
    state.inVehicle = true;
    state.suppressed = true;
    state.tick = 1234;
    bridge.publishPlayer(state);
    const PlayerState read = bridge.readPlayer();
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.x, 10.25);
    EXPECT_EQ(read.y, -3.5);
    EXPECT_EQ(read.z, 7.0);
    EXPECT_EQ(read.heading, 90.0f);
    EXPECT_EQ(read.viewHeading, 45.0f);
    EXPECT_EQ(read.extraValue, 0.5f);
    EXPECT_TRUE(read.inVehicle);
    EXPECT_TRUE(read.suppressed);
    EXPECT_EQ(read.tick, 1234u);
}

TEST(GameBridge, BlipGenerationsAndTheEmptyList) {
    GameBridge bridge;
    EXPECT_FALSE(bridge.readBlipTargets(0).has_value()) << "nothing published yet";

    BlipTarget target;
    target.key = 0xabcdef;
    target.x = 5.0;
    target.rule = 2;
    bridge.publishBlipTargets({target});
    std::optional<BlipPublication> first = bridge.readBlipTargets(0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->generation, 1u);
    ASSERT_EQ(first->targets.size(), 1u);
    EXPECT_EQ(first->targets[0].key, 0xabcdefu);
    EXPECT_EQ(first->targets[0].rule, 2);
    EXPECT_FALSE(bridge.readBlipTargets(first->generation).has_value()) << "seen already";

    bridge.publishBlipTargets({});
    std::optional<BlipPublication> cleared = bridge.readBlipTargets(first->generation);
    ASSERT_TRUE(cleared.has_value()) << "an empty list is a publication of its own";
    EXPECT_EQ(cleared->generation, 2u);
    EXPECT_TRUE(cleared->targets.empty());
}

// The script thread's settings are a copy taken once per publication.
TEST(GameBridge, ScriptSettingsAreCopiedOncePerPublication) {
    GameBridge bridge;
    uint64_t seen = 0;
    EXPECT_FALSE(bridge.readScriptSettings(seen).has_value()) << "nothing published yet";

    ScriptSettings settings;
    settings.statProbe = true;
    settings.setMinimapBlipStyle("blip_style_other");
    bridge.publishScriptSettings(settings);
    settings.setMinimapBlipStyle("changed after publishing");
    std::optional<ScriptSettings> copy = bridge.readScriptSettings(seen);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(seen, 1u);
    EXPECT_TRUE(copy->statProbe);
    EXPECT_EQ(copy->minimapBlipStyle(), "blip_style_other");
    EXPECT_FALSE(bridge.readScriptSettings(seen).has_value()) << "taken already";

    bridge.publishScriptSettings(settings);
    copy = bridge.readScriptSettings(seen);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(seen, 2u);
    EXPECT_EQ(copy->minimapBlipStyle(), "changed after publishing");
}

TEST(GameBridge, DrainEmptiesBothListsInOrder) {
    GameBridge bridge;
    bridge.pushCollected(7);
    bridge.pushFound(8, 1.0, 2.0, {{0.5, 0.25}, {0.75, 1.0}});
    bridge.pushCollected(9);
    DrainedFinds drained = bridge.drainFinds();
    EXPECT_EQ(drained.collectedIds, (std::vector<uint32_t>{7, 9}));
    ASSERT_EQ(drained.foundItems.size(), 1u);
    EXPECT_EQ(drained.foundItems[0].id, 8u);
    EXPECT_EQ(drained.foundItems[0].x, 1.0);
    EXPECT_EQ(drained.foundItems[0].y, 2.0);
    ASSERT_EQ(drained.foundItems[0].trail.size(), 2u);
    EXPECT_EQ(drained.foundItems[0].trail[1].x, 0.75);
    drained = bridge.drainFinds();
    EXPECT_TRUE(drained.collectedIds.empty());
    EXPECT_TRUE(drained.foundItems.empty());
}

// Runs under ThreadSanitizer in CI: the script thread appends while the overlay thread drains.
TEST(GameBridgeThreads, DrainDuringAppendsDeliversEachFindOnceInOrder) {
    GameBridge bridge;
    constexpr uint32_t kCount = 20000;
    std::thread script([&bridge] {
        for (uint32_t id = 0; id < kCount; ++id) {
            bridge.pushCollected(id);
            bridge.pushFound(id, static_cast<double>(id), 0.0, {{static_cast<double>(id), 1.0}});
        }
    });
    std::vector<uint32_t> ids;
    std::vector<uint32_t> finds;
    bool scriptDone = false;
    while (true) {
        DrainedFinds drained = bridge.drainFinds();
        ids.insert(ids.end(), drained.collectedIds.begin(), drained.collectedIds.end());
        for (const FoundItem& item : drained.foundItems) {
            ASSERT_EQ(item.x, static_cast<double>(item.id));
            ASSERT_EQ(item.trail.size(), 1u);
            finds.push_back(item.id);
        }
        if (scriptDone) {
            break;
        }
        if (ids.size() >= kCount && finds.size() >= kCount) {
            script.join();
            scriptDone = true;  // one more drain after the join proves nothing is left
        }
    }
    ASSERT_EQ(ids.size(), kCount);
    ASSERT_EQ(finds.size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(ids[i], i);
        ASSERT_EQ(finds[i], i);
    }
}

}  // namespace
}  // namespace kmap
