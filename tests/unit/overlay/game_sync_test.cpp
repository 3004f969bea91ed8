#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "../data/marker_test_support.h"
#include "overlay/game_sync.h"
#include "../game/sync_fixture.h"

namespace kmap {
namespace {

using testing::setReadOnly;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Chests lie along the x axis; the murals pool is complete with one category id; "pair" is a
// position pool of two items for two markers.
constexpr const char* kCatalog =
    "00000001 c mg:1\n"
    "00000002 c mg:404\n"
    "00000030 p chests\n"
    "00000031 p chests\n"
    "00000032 p chests\n"
    "@ chests mg:30\n"
    "@ chests mg:31\n"
    "@ chests mg:32\n"
    "@ chests mg:39\n"  // a marker the data no longer has
    "00000040 n murals\n"
    "@ murals mg:40\n"
    "@ murals mg:41\n"
    "00000060 p pair\n"
    "00000061 p pair\n"
    "@ pair mg:60\n"
    "@ pair mg:61\n"
    "00000070 c mg:70\n";

const std::vector<testing::TestMarker> kMarkers = {
    {1, 0, 0, 0},    {30, 0, 100, 0},  {31, 0, 200, 0},  {32, 0, 300, 0}, {40, 1, 0, 500},
    {41, 1, 0, 540}, {60, 0, 0, -500}, {61, 0, 0, -900}, {70, 0, 50, 50},
};

class GameSyncTest : public testing::OverlayFolderTest {
protected:
    void SetUp() override {
        OverlayFolderTest::SetUp();
        writeData("game_items.txt", kCatalog);
        loadMarkers(kMarkers);
    }
    void start() { sync.start(folder, state.settings, &bridge); }
    std::u16string frame(double now = 1.0) { return syncFrame(sync, now); }
    size_t logCount(const std::string& prefix) const {
        return host.logsStartingWith(prefix).size();
    }

    GameSync sync;
};

TEST_F(GameSyncTest, StartUpLogsTheCountsAndCopiesTheSwitch) {
    writeFile("learned_items.txt", "00000030 mg:30\n");
    state.settings.game_sync = false;
    bridge.syncEnabled = true;
    start();
    EXPECT_TRUE(sync.catalogLoaded());
    EXPECT_FALSE(bridge.syncEnabled.load());
    EXPECT_TRUE(
        host.logged("Game sync: 9 known items, 1 learnt by position, disabled in settings"));
}

TEST_F(GameSyncTest, AFindIsPlacedByPositionAndLearntWhenNear) {
    const struct {
        const char* name;
        double x, y;
        std::vector<TrailPoint> trail;
        const char* marker;  // nullptr: none
        bool learnt;
        const char* line;
    } cases[] = {
        {"10 m",
         110,
         0,
         {},
         "mg:30",
         true,
         "Game sync: 00000030 (chests) matched by position to mg:30, 10 m away"},
        {"25 m is still learnt", 100, 25, {}, "mg:30", true, "matched by position to mg:30, 25 m"},
        {"40 m", 140, 0, {}, "mg:30", false, "matched by position to mg:30, 40 m away"},
        {"60 m is the edge", 100, 60, {}, "mg:30", false, "to mg:30, 60 m away"},
        {"61 m",
         100,
         61,
         {},
         nullptr,
         false,
         "Game sync: 00000030 (chests) found at (100, 61) but no uncollected marker within 60 m"},
        {"70 m but 20 m from the trail",
         100,
         70,
         {{500, 500}, {100, 20}},
         "mg:30",
         true,
         "Game sync: 00000030 (chests) matched along the last positions"},
        {"no position and no trail",
         kNaN,
         kNaN,
         {},
         nullptr,
         false,
         "but no uncollected marker within 60 m"},
        {"no position, a trail",
         kNaN,
         kNaN,
         {{kNaN, 0}, {200, 10}},
         "mg:31",
         true,
         "matched along the last positions"},
        {"equally near: the later pool marker",
         150,
         0,
         {},
         "mg:31",
         false,
         "matched by position to mg:31, 50 m away"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        host.log.clear();
        GameSync fresh;
        fresh.start(folder, state.settings, &bridge);
        bridge.pushFound(0x30, c.x, c.y, c.trail);
        syncFrame(fresh, 1.0);
        EXPECT_TRUE(anyLog(c.line)) << c.line;
        for (const char* key : {"mg:30", "mg:31", "mg:32"}) {
            EXPECT_EQ(collected(key), c.marker != nullptr && std::string(key) == c.marker) << key;
        }
        EXPECT_EQ(fresh.learned().find(0x30) != nullptr, c.learnt);
        const std::string file = readFile("learned_items.txt");
        if (c.learnt) {
            EXPECT_NE(file.find(std::string("00000030 ") + c.marker + "\n"), std::string::npos);
            EXPECT_EQ(logCount("Game sync: 00000030 -> "), 1u);
        } else {
            EXPECT_EQ(file, "<missing>");
        }
        EXPECT_EQ(readFile("progress.json").find("mg:3") != std::string::npos, c.marker != nullptr);
    }
}

TEST_F(GameSyncTest, IdsResolveThroughTheCatalogAndRaiseTheToast) {
    start();
    bridge.pushCollected(0x1);
    bridge.pushCollected(0x2);  // names no loaded marker
    bridge.pushCollected(0x1);
    bridge.pushCollected(0x40);
    bridge.pushCollected(0xDEAD);
    EXPECT_EQ(frame(), u"Synced with the game: +3 collected");
    EXPECT_TRUE(collected("mg:1"));
    EXPECT_TRUE(collected("mg:40"));
    EXPECT_TRUE(collected("mg:41"));
    EXPECT_TRUE(host.logged("Game sync: 3 marker(s) marked as collected from the game"));
    const std::string saved = readFile("progress.json");
    for (const char* key : {"\"mg:1\"", "\"mg:40\"", "\"mg:41\""}) {
        EXPECT_NE(saved.find(key), std::string::npos) << key;
    }

    // The category again (its pool was emitted) and a marker collected by hand: nothing new,
    // so no toast and no log line.
    state.markers.toggleCollected({kSourceMapGenie, 8});  // mg:70
    bridge.pushCollected(0x40);
    bridge.pushCollected(0x70);
    EXPECT_TRUE(frame(2.0).empty());
    EXPECT_EQ(logCount("Game sync: "), 2u);  // the start-up line and the first batch's
}

TEST_F(GameSyncTest, LearntPairsAndCompletePoolsNeedNoPosition) {
    writeFile("learned_items.txt", "00000031 mg:31\n00000032 mg:39\n");
    start();
    bridge.pushFound(0x31, 5000, 5000, {});  // far from every chest
    bridge.pushFound(0x32, 310, 0, {});      // its learnt marker is gone from the data
    bridge.pushFound(0x60, 0, -500, {});
    bridge.pushFound(0x61, 4000, 4000, {});  // completes the pair
    frame();
    EXPECT_TRUE(
        host.logged("Game sync: 00000031 (chests) found, 1 marker(s) from its learnt id or "
                    "a complete pool (mg:31)"));
    EXPECT_TRUE(collected("mg:31"));
    EXPECT_TRUE(
        host.logged("Game sync: 00000032 (chests) matched by position to mg:32, 10 m away"));
    EXPECT_TRUE(collected("mg:32"));
    // The id has a pair already, stale or not: the file keeps its first one.
    EXPECT_FALSE(anyLog("00000032 -> "));
    EXPECT_TRUE(host.logged("Game sync: 00000060 -> mg:60 learnt (learned_items.txt)"));
    EXPECT_TRUE(
        host.logged("Game sync: 00000061 (pair) found, 2 marker(s) from its learnt id or a "
                    "complete pool (mg:60)"));
    EXPECT_TRUE(collected("mg:61"));
    EXPECT_TRUE(host.logged("Game sync: 4 marker(s) marked as collected from the game"));
    EXPECT_EQ(readFile("learned_items.txt"), "00000031 mg:31\n00000032 mg:39\n00000060 mg:60\n");
}

TEST_F(GameSyncTest, TwoFindsOfOneBatchNeverShareAMarker) {
    start();
    bridge.pushFound(0x30, 100, 0, {});
    bridge.pushFound(0x31, 100, 0, {});
    frame();
    EXPECT_TRUE(collected("mg:30"));
    EXPECT_TRUE(
        host.logged("Game sync: 00000031 (chests) found at (100, 0) but no uncollected "
                    "marker within 60 m"));
    EXPECT_TRUE(host.logged("Game sync: 1 marker(s) marked as collected from the game"));
}

TEST_F(GameSyncTest, FindsAreDroppedWhileTheSwitchIsOffOrWithoutACatalog) {
    state.settings.game_sync = false;
    start();
    bridge.pushCollected(0x1);
    bridge.pushFound(0x30, 100, 0, {});
    frame();
    state.settings.game_sync = true;
    frame(2.0);
    EXPECT_FALSE(collected("mg:1"));
    EXPECT_FALSE(collected("mg:30"));

    writeData("game_items.txt", "= pool mg:1\n");
    GameSync withoutCatalog;
    withoutCatalog.start(folder, state.settings, &bridge);
    EXPECT_FALSE(withoutCatalog.catalogLoaded());
    bridge.pushCollected(0x1);
    EXPECT_TRUE(syncFrame(withoutCatalog, 3.0).empty());
    EXPECT_FALSE(collected("mg:1"));
    EXPECT_TRUE(bridge.drainFinds().collectedIds.empty());
    EXPECT_EQ(readFile("progress.json"), "<missing>");
}

// A sync save still owed when the player switches slots belongs to the slot it was found in:
// the switch writes it there first (and waits while it cannot), and later finds go into the
// new slot only.
TEST_F(GameSyncTest, AnOwedSaveGoesToItsOwnSlotWhenTheSlotChanges) {
    writeFile("progress.json", R"({"collected":[]})");
    setReadOnly(folder / "progress.json", true);
    start();
    bridge.pushCollected(0x1);
    frame(1.0);
    EXPECT_TRUE(state.markers.progressSave.owed());
    EXPECT_FALSE(state.markers.switchProgressSlot(folder, 2).switched);  // cannot save: stays
    EXPECT_EQ(state.markers.progressSlot, 1);
    setReadOnly(folder / "progress.json", false);
    ASSERT_TRUE(state.markers.switchProgressSlot(folder, 2).switched);
    EXPECT_EQ(readFile("progress.json"), R"({"collected":["mg:1"]})");
    EXPECT_FALSE(state.markers.progressSave.owed());
    frame(60.0);
    EXPECT_EQ(readFile("progress-2.json"), "<missing>");
    bridge.pushCollected(0x70);
    frame(61.0);
    EXPECT_EQ(readFile("progress-2.json"), R"({"collected":["mg:70"]})");
    EXPECT_EQ(readFile("progress.json"), R"({"collected":["mg:1"]})");
}

// A hundred finds in one frame are one save; a save that fails loses nothing, tells the player
// once and is made again with the next batch and after a growing pause until it succeeds.
TEST_F(GameSyncTest, ABatchIsSavedOnceAndAFailedSaveIsMadeAgain) {
    std::string catalog = "00000001 c mg:1\n";
    std::vector<testing::TestMarker> markers = {{1, 0, 0, 0}};
    for (int i = 0; i < 100; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%08X p big\n@ big mg:%d\n", 0x1000 + i, 1000 + i);
        catalog += line;
        markers.push_back({1000 + i, 0, i * 200.0, 2000.0});
    }
    writeData("game_items.txt", catalog);
    loadMarkers(markers);
    writeFile("progress.json", R"({"collected":[]})");
    setReadOnly(folder / "progress.json", true);
    start();
    const std::string notSaved =
        "Not saved: " + (folder / "progress.json").string() + " (read-only); the change is kept";

    for (int i = 0; i < 100; ++i) {
        bridge.pushFound(static_cast<uint32_t>(0x1000 + i), i * 200.0 + 3, 2000.0, {});
    }
    frame(1.0);
    EXPECT_EQ(state.markers.progress.collected.size(), 100u);
    EXPECT_TRUE(host.logged("Game sync: 100 marker(s) marked as collected from the game"));
    EXPECT_EQ(logCount(notSaved), 1u);
    EXPECT_EQ(host.notifications.size(), 1u);
    EXPECT_TRUE(state.markers.progressSave.owed());
    EXPECT_EQ(state.toastText, u"progress.json not saved: read-only");

    // A batch while the save is owed is saved at once (and fails again, told no more).
    bridge.pushCollected(0x1);
    frame(2.0);
    EXPECT_EQ(logCount(notSaved), 1u);
    EXPECT_EQ(host.notifications.size(), 1u);
    EXPECT_TRUE(collected("mg:1"));

    setReadOnly(folder / "progress.json", false);
    // The pause after the second failure (2 s) is not over yet.
    frame(3.5);
    EXPECT_EQ(readFile("progress.json"), R"({"collected":[]})");
    frame(4.0);
    EXPECT_FALSE(state.markers.progressSave.owed());
    const std::string saved = readFile("progress.json");
    for (const char* key : {"\"mg:1\"", "\"mg:1000\"", "\"mg:1099\""}) {
        EXPECT_NE(saved.find(key), std::string::npos) << key;
    }
    EXPECT_TRUE(host.logged("Saved again: " + (folder / "progress.json").string()));
    EXPECT_EQ(state.toastText, u"progress.json saved again");
    // Nothing owed, nothing written.
    std::filesystem::remove(folder / "progress.json");
    frame(30.0);
    EXPECT_EQ(readFile("progress.json"), "<missing>");
}

}  // namespace
}  // namespace kmap
