#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/game_bridge.h"
#include "core/natives.h"
#include "game/teleport.h"
#include "world_host.h"

namespace kmap {
namespace {

using testing::putResult;
using testing::wordFloat;
using testing::WorldHost;

constexpr const char* kDone = "Teleported to %s (%.0f, %.0f, Z=%.1f)";
constexpr const char* kNotReady = "KarvonaNativeMap: Cannot teleport (player ped not ready)";

TeleportRequest requestTo(double x, double y) {
    TeleportRequest request;
    request.pending = true;
    request.x = x;
    request.y = y;
    request.title = "Chest";
    request.notReadyText = kNotReady;
    request.doneText = kDone;
    return request;
}

class Teleport : public ::testing::Test {
protected:
    // Counts freeze and unfreeze calls and remembers the last entity frozen, then lets the world
    // apply them.
    void watchFreezes() {
        host.override(native::setEntityFrozen, [this](const auto& words, auto& result) {
            (words[2] != 0 ? freezes : unfreezes)++;
            frozenEntity = words[0];
            return host.world.callNative(native::setEntityFrozen, words.data(), words.size(),
                                         result);
        });
    }
    standin::PlayerSnapshot player() const { return host.world.player(); }

    WorldHost host;
    GameBridge bridge;
    int freezes = 0;
    int unfreezes = 0;
    uint64_t frozenEntity = 0;
};

TEST_F(Teleport, NearbyGroundAndReadyAreaTakeOneFrame) {
    watchFreezes();
    auto start = player();
    double x = start.x + 30.0;
    double y = start.y + 20.0;
    teleport(requestTo(x, y), bridge);

    EXPECT_EQ(host.waits, 1);
    EXPECT_EQ(freezes, 1);
    EXPECT_EQ(unfreezes, 1);
    auto now = player();
    EXPECT_FALSE(now.frozen);
    float ground =
        static_cast<float>(host.world.groundAt(static_cast<float>(x), static_cast<float>(y)));
    EXPECT_NEAR(now.z, ground + 1.2f, 0.01);
    ASSERT_EQ(host.notifications.size(), 1u);
    char expected[160];
    std::snprintf(expected, sizeof expected, kDone, "Chest",
                  static_cast<double>(static_cast<float>(x)),
                  static_cast<double>(static_cast<float>(y)), static_cast<double>(ground + 1.2f));
    EXPECT_EQ(host.notifications[0], expected);
    EXPECT_TRUE(host.logged(expected));  // a notification is also logged
}

TEST_F(Teleport, FarTargetWaitsForStreamingThenLandsOnGround) {
    watchFreezes();
    host.world.setAreaLoadSeconds(0.2);  // 12 frames
    teleport(requestTo(2500.0, 1800.0), bridge);
    EXPECT_GT(host.waits, 5);
    EXPECT_LT(host.waits, 30);
    EXPECT_NEAR(player().z, host.world.groundAt(2500.0, 1800.0) + 1.2, 0.05);
    EXPECT_EQ(freezes, 1);
    EXPECT_EQ(unfreezes, 1);
    EXPECT_EQ(host.notifications.size(), 1u);
}

TEST_F(Teleport, GroundNeverFoundParksAt45AfterAllAttempts) {
    watchFreezes();
    host.override(native::probeGroundHeight, [](const auto&, auto&) { return true; });  // 0
    teleport(requestTo(100.0, 200.0), bridge);
    EXPECT_EQ(host.waits, 95);
    EXPECT_EQ(host.calls(native::probeGroundHeight), 95u * 7u);
    EXPECT_NEAR(player().z, 45.0, 0.001);
    EXPECT_FALSE(player().frozen);
    ASSERT_EQ(host.notifications.size(), 1u);
    EXPECT_EQ(host.notifications[0], "Teleported to Chest (100, 200, Z=45.0)");
}

TEST_F(Teleport, AreaNeverReadyEndsInNineteenthAttemptOnFoundGround) {
    host.override(native::isAreaReady, [](const auto&, auto&) { return true; });  // 0
    host.override(native::probeGroundHeight, [](const auto& words, auto& result) {
        float ground = 12.5f;
        std::memcpy(reinterpret_cast<void*>(words[2]), &ground, sizeof ground);
        putResult<int32_t>(result, 1);
        return true;
    });
    teleport(requestTo(100.0, 200.0), bridge);
    EXPECT_EQ(host.waits, 19);
    EXPECT_EQ(host.notifications.at(0), "Teleported to Chest (100, 200, Z=13.7)");
}

TEST_F(Teleport, RejectsGroundOutsideTheAcceptedRangeAndTriesTheNextHeight) {
    // Answers per probe height: 600 -> -20, 350 -> 1200, 180 -> NaN, 90 -> +inf, 45 -> 7.
    std::vector<float> asked;
    host.override(native::probeGroundHeight, [&asked](const auto& words, auto& result) {
        float from = wordFloat(words[1], false);
        asked.push_back(from);
        float ground = 0.0f;
        if (from == 600.0f) {
            ground = -20.0f;
        } else if (from == 350.0f) {
            ground = 1200.0f;
        } else if (from == 180.0f) {
            ground = std::numeric_limits<float>::quiet_NaN();
        } else if (from == 90.0f) {
            ground = std::numeric_limits<float>::infinity();
        } else {
            ground = 7.0f;
        }
        std::memcpy(reinterpret_cast<void*>(words[2]), &ground, sizeof ground);
        putResult<int32_t>(result, 1);
        return true;
    });
    auto start = player();
    teleport(requestTo(start.x + 10.0, start.y), bridge);
    EXPECT_EQ(asked, (std::vector<float>{600.0f, 350.0f, 180.0f, 90.0f, 45.0f}));
    EXPECT_NEAR(player().z, 8.2, 0.001);
}

TEST_F(Teleport, MovesTheVehicleOrThePlayerWhenTheVehicleIsGone) {
    watchFreezes();
    host.world.enterVehicle();
    auto start = player();
    teleport(requestTo(start.x + 40.0, start.y), bridge);
    EXPECT_EQ(frozenEntity, standin::World::kVehicleHandle);
    EXPECT_NEAR(player().x, start.x + 40.0, 0.01);  // the player rides along

    host.world.setVehicleExists(false);
    teleport(requestTo(start.x + 60.0, start.y), bridge);
    EXPECT_EQ(frozenEntity, standin::World::kPlayerHandle);
    EXPECT_EQ(freezes, 2);
    EXPECT_EQ(unfreezes, 2);
    EXPECT_EQ(host.notifications.size(), 2u);
}

TEST_F(Teleport, NoPlayerGivesOnlyTheNotReadyText) {
    watchFreezes();
    host.world.setPlayerPresent(false);
    int moves = host.world.setEntityPositionCount();
    teleport(requestTo(10.0, 10.0), bridge);
    EXPECT_EQ(freezes + unfreezes, 0);
    EXPECT_EQ(host.waits, 0);
    EXPECT_EQ(host.world.setEntityPositionCount(), moves);
    EXPECT_EQ(host.notifications, (std::vector<std::string>{kNotReady}));
}

TEST_F(Teleport, HostWithoutArgumentPushesReadsNoPlayer) {
    hostApi().nativePush64 = nullptr;  // every native then answers its zero result
    int moves = host.world.setEntityPositionCount();
    teleport(requestTo(10.0, 10.0), bridge);
    EXPECT_EQ(host.totalCalls, 0u);
    EXPECT_EQ(host.world.setEntityPositionCount(), moves);
    EXPECT_EQ(host.notifications, (std::vector<std::string>{kNotReady}));
}

TEST_F(Teleport, QuitDuringTheSearchStillSetsDownAndUnfreezes) {
    watchFreezes();
    host.override(native::probeGroundHeight, [](const auto&, auto&) { return true; });
    host.onWait = [this] {
        if (host.waits == 3) {
            bridge.quit = true;
        }
    };
    teleport(requestTo(100.0, 200.0), bridge);
    EXPECT_EQ(host.waits, 3);
    EXPECT_EQ(unfreezes, 1);
    EXPECT_FALSE(player().frozen);
    EXPECT_NEAR(player().z, 45.0, 0.001);
    EXPECT_EQ(host.notifications.size(), 1u);
}

TEST(TeleportDoneText, FormatsOrFallsBackToTheTitle) {
    struct Case {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"Teleported to %s (%.0f, %.0f, Z=%.1f)", "Teleported to Tower (12, -5, Z=33.2)"},
        {"%s: %+.2f %.3f", "Tower: +12.40 -5.000"},
        {"100%% %s", "100% Tower"},
        {"T\xC3\xA9l\xC3\xA9port\xC3\xA9 vers %s", "T\xC3\xA9l\xC3\xA9port\xC3\xA9 vers Tower"},
        {"Done", "Done"},
        {"", "Tower"},
        // Conversions that do not fit their argument stay as written; nothing else is read.
        {"%d %s", "%d %s"},
        {"%s %s %n", "Tower %s %n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatTeleportDone(c.format, "Tower", 12.4, -5.0, 33.24), c.expected) << c.format;
    }
}

}  // namespace
}  // namespace kmap
