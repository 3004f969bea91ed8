#include <gtest/gtest.h>

#include <limits>

#include "core/natives.h"
#include "game/progress_scan.h"
#include "scan_fixture.h"

namespace kmap {
namespace {

class ProgressScanTest : public testing::PluginFolderTest {
protected:
    void build(uint32_t gameBuild = kSupportedGameBuild) {
        scan.build(folder / "data" / "game_items.txt", gameBuild, folder / "sync_state.txt",
                   bridge);
    }
    // One tick as the loop runs the scans, with the player steady for `validTicks`.
    void tick(uint64_t validTicks = 1000) {
        ++tickNumber;
        auto player = host.world.player();
        ScanTick now;
        now.tick = tickNumber;
        now.validTicks = validTicks;
        now.positionValid = true;
        now.x = player.x;
        now.y = player.y;
        now.player = getPlayerCharacter();
        now.track = &track;
        scan.collectibleStep(now);
        scan.inventoryStep(now);
        scan.statisticsStep(now);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            tick();
        }
    }
    DrainedFinds drain() { return bridge.drainFinds(); }
    // Lines "%08X kind gs:<id>" for `count` ids from `first`, each also an item of the world.
    std::string numberedItems(uint32_t first, uint32_t count, char kind) {
        std::string items;
        for (uint32_t id = first; id < first + count; ++id) {
            char line[40];
            std::snprintf(line, sizeof line, "%08X %c gs:%u\n", id, kind, id);
            items += line;
            addItem(id, kind);
        }
        return items;
    }

    ProgressScan scan;
    uint64_t tickNumber = 0;
    std::vector<TrailPoint> track;
};

TEST_F(ProgressScanTest, StartUpLinesCountEachStageAndStayZeroOnAnotherBuild) {
    writeData("game_items.txt",
              "00000001 c gs:1\n00000002 p chests\n00000003 s feathers\n00000004 n chests\n"
              "00000005 g gs:5\n00000006 k gs:6\n00000007 k gs:7\n"
              "00000008 t gs:8\n00000009 j jumps\n0000000A m spots\n0000000B q robs\n"
              "0000000C r gs:12\n");
    build();
    EXPECT_TRUE(host.logged("Game sync: scanning 3 collectibles through the game"));
    EXPECT_TRUE(
        host.logged("Game sync: scanning 1 gang locations and 2 weapon kits through the game"));
    EXPECT_TRUE(
        host.logged("Game sync: scanning 5 stunts, meditation spots and robbery "
                    "locations through the game's stats"));
    EXPECT_EQ(scan.categoryCount(), 1u);

    host.log.clear();
    ProgressScan other;
    other.build(folder / "data" / "game_items.txt", 0x12345678, folder / "sync_state.txt", bridge);
    EXPECT_TRUE(host.logged("Game sync: scanning 0 collectibles through the game"));
    EXPECT_TRUE(
        host.logged("Game sync: scanning 0 gang locations and 0 weapon kits through the game"));
    EXPECT_TRUE(
        host.logged("Game sync: scanning 0 stunts, meditation spots and robbery "
                    "locations through the game's stats"));
}

TEST_F(ProgressScanTest, MissingNativesEmptyOnlyTheirLists) {
    writeData("game_items.txt",
              "00000001 c gs:1\n00000005 g gs:5\n00000006 k gs:6\n"
              "00000008 t gs:8\n");
    host.removeNative(native::getCharacterInventory);
    host.removeNative(native::readStatInt);
    build();
    EXPECT_EQ(scan.collectibleCount(), 1u);
    EXPECT_EQ(scan.gangLocationCount(), 1u);
    EXPECT_EQ(scan.weaponKitCount(), 0u);
    EXPECT_EQ(scan.statisticsCount(), 0u);
}

TEST_F(ProgressScanTest, EarlierPickupsAreBareIdsLaterKindPIsAFindWhereTheScanSawIt) {
    std::string items;
    for (uint32_t id = 1; id <= 30; ++id) {
        char line[32];
        std::snprintf(line, sizeof line, "%08X %c pool\n", id, id % 2 == 0 ? 'p' : 'c');
        items += line;
        addItem(id, id % 2 == 0 ? 'p' : 'c', 0, id <= 4);
    }
    writeData("game_items.txt", items);
    build();

    tick();
    EXPECT_EQ(host.calls(native::getItemCollected), 12u);
    ticks(2);  // 30 entries: the first pass ends in the third tick
    EXPECT_TRUE(scan.collectibleFirstPassComplete());
    auto first = drain();
    EXPECT_EQ(first.collectedIds, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(first.foundItems.empty());

    host.world.placePlayer(500.0, 600.0);
    ASSERT_TRUE(host.world.pickup(20));  // kind p
    ASSERT_TRUE(host.world.pickup(21));  // kind c
    host.resetCounts();
    ticks(89);  // the pause after the first pass
    EXPECT_EQ(host.calls(native::getItemCollected), 0u);
    tick();
    EXPECT_EQ(host.calls(native::getItemCollected), 8u);  // entries 1-12, the 4 known not asked
    ticks(2);
    auto later = drain();
    EXPECT_EQ(later.collectedIds, (std::vector<uint32_t>{21}));
    ASSERT_EQ(later.foundItems.size(), 1u);
    EXPECT_EQ(later.foundItems[0].id, 20u);
    EXPECT_NEAR(later.foundItems[0].x, 500.0, 0.01);
    EXPECT_NEAR(later.foundItems[0].y, 600.0, 0.01);
    EXPECT_TRUE(later.foundItems[0].trail.empty());
}

TEST_F(ProgressScanTest, GatesHoldTheScans) {
    writeData("game_items.txt", "00000001 c gs:1\n");
    addItem(1, 'c', 0, true);
    build();
    tick(120);  // steady only from 121 ticks on
    EXPECT_EQ(host.calls(native::getItemCollected), 0u);
    bridge.syncEnabled = false;
    tick();
    EXPECT_EQ(host.calls(native::getItemCollected), 0u);
    bridge.syncEnabled = true;
    tick();
    EXPECT_EQ(drain().collectedIds, (std::vector<uint32_t>{1}));
}

TEST_F(ProgressScanTest, CategoryRiseWithoutKnownIdIsReportedOnePassLaterAtFirstSeenPlace) {
    constexpr uint32_t kCategory = 0xCA7E0001;
    writeData("game_items.txt",
              "00000001 c gs:1\n00000002 c gs:2\nCA7E0001 n chests\n"
              "@ chests gs:10\n@ chests gs:11\n@ chests gs:12\n"
              "@ chests gs:13\n@ chests gs:14\n");
    addItem(1, 'c', kCategory, true);
    addItem(2, 'c', kCategory, false);
    addItem(0x901, '-', kCategory, false);  // members the item list does not know
    addItem(0x902, '-', kCategory, false);
    build();
    tick();
    EXPECT_TRUE(host.logged("Game sync: category CA7E0001 (chests): 1 found, 1 by known ids"));

    host.world.placePlayer(700.0, -800.0);
    ASSERT_TRUE(host.world.pickup(0x901));
    ASSERT_TRUE(host.world.pickup(0x902));
    ticks(90);  // second pass: the rise is seen and remembered
    EXPECT_TRUE(drain().foundItems.empty());
    host.world.placePlayer(-300.0, 100.0);
    ticks(90);  // third pass: reported with the first-seen position
    auto finds = drain();
    ASSERT_EQ(finds.foundItems.size(), 2u);
    for (const auto& find : finds.foundItems) {
        EXPECT_EQ(find.id, kCategory);
        EXPECT_NEAR(find.x, 700.0, 0.01);
        EXPECT_NEAR(find.y, -800.0, 0.01);
    }
    EXPECT_TRUE(host.logged("Game sync: category CA7E0001 (chests): 2 find(s) without a known id"));
    ticks(90);
    EXPECT_TRUE(drain().foundItems.empty());
}

// The game's count of one category, pass by pass, and the finds each pass hands on. The player
// stands at x = 100 * pass, so a find shows which pass first saw its rise.
struct CategoryPassesCase {
    const char* name;
    std::vector<int32_t> counts;
    int total;  // what getCategoryTotal answers; the pool holds 5 markers
    std::vector<size_t> finds;
};

TEST_F(ProgressScanTest, CategoryCountsFromTheGameBecomeBoundedFinds) {
    constexpr uint32_t kCategory = 0xCA7E0003;
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const CategoryPassesCase cases[] = {
        {"a rise of 2 is reported one pass later", {1, 3, 3, 3}, 0, {0, 0, 2, 0}},
        {"a rise that goes away is forgotten", {1, 2, 1, 2, 2}, 0, {0, 0, 0, 0, 1}},
        {"a drop lowers the baseline", {2, 0, 1, 1}, 0, {0, 0, 0, 1}},
        {"a negative first count sets no baseline", {-5, 3, 3, 4, 4}, 0, {0, 0, 0, 0, 1}},
        {"a negative later count changes nothing", {1, -1, 1, 1}, 0, {0, 0, 0, 0}},
        {"the largest count after a negative one", {-5, kMax, kMax, kMax}, 0, {0, 0, 0, 0}},
        {"a jump of two million: the pool's markers", {0, 2000000, 2000000}, 0, {0, 0, 5}},
        {"a jump to the largest count: the pool's markers", {0, kMax, kMax}, 0, {0, 0, 5}},
        {"the game's total below the pool bounds it", {0, 2000000, 2000000}, 3, {0, 0, 3}},
        {"a total above the pool does not raise it", {0, 9, 9}, 50, {0, 0, 5}},
    };
    writeData("game_items.txt",
              "00000001 c gs:1\nCA7E0003 n chests\n@ chests gs:10\n@ chests gs:11\n"
              "@ chests gs:12\n@ chests gs:13\n@ chests gs:14\n");
    addItem(1, 'c');
    for (const CategoryPassesCase& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t count = 0;
        host.override(native::getCategoryFound, [&count](const auto& words, auto& result) {
            testing::putResult<int32_t>(result, words[0] == kCategory ? count : 0);
            return true;
        });
        host.override(native::getCategoryTotal, [&c](const auto&, auto& result) {
            testing::putResult<int32_t>(result, c.total);
            return true;
        });
        ProgressScan caseScan;
        GameBridge caseBridge;
        caseBridge.syncEnabled = true;
        caseScan.build(folder / "data" / "game_items.txt", kSupportedGameBuild,
                       folder / "sync_state.txt", caseBridge);
        ASSERT_EQ(caseScan.categoryCount(), 1u);
        std::vector<size_t> finds;
        for (size_t pass = 0; pass < c.counts.size(); ++pass) {
            count = c.counts[pass];
            ScanTick now;
            now.tick = 1 + 90 * pass;
            now.validTicks = 1000;
            now.positionValid = true;
            now.x = 100.0 * static_cast<double>(pass);
            caseScan.collectibleStep(now);
            auto drained = caseBridge.drainFinds();
            finds.push_back(drained.foundItems.size());
            for (const FoundItem& find : drained.foundItems) {
                EXPECT_EQ(find.id, kCategory);
                EXPECT_EQ(find.x, 100.0 * static_cast<double>(pass - 1)) << "pass " << pass;
            }
        }
        EXPECT_EQ(finds, c.finds);
    }
}

TEST_F(ProgressScanTest, CategoryMatchingItsMarkersAndTheGameTotalIsCompleteOnce) {
    constexpr uint32_t kCategory = 0xCA7E0002;
    writeData("game_items.txt",
              "00000001 c gs:1\nCA7E0002 n towers\n@ towers gs:20\n@ towers gs:21\n");
    addItem(1, 'c', kCategory, true);
    addItem(0x903, '-', kCategory, true);
    addCategory(kCategory, 2);
    build();
    tick();
    EXPECT_EQ(drain().collectedIds, (std::vector<uint32_t>{1, kCategory}));
    EXPECT_TRUE(
        host.logged("Game sync: category CA7E0002 (towers) complete, its 2 markers ticked"));
    ticks(181);
    EXPECT_TRUE(drain().collectedIds.empty());
    EXPECT_EQ(host.logsStartingWith("Game sync: category CA7E0002 (towers) complete").size(), 1u);
}

TEST_F(ProgressScanTest, GangLocationsAndKitsWriteSyncStateWhenTheSumChanges) {
    writeData("game_items.txt",
              "00000001 c gs:1\n0000AB01 g gs:2\n0000AB02 g gs:3\n"
              "00C0FFEE k gs:4\n00C0FFEF k gs:5\n");
    addItem(1, 'c');
    addItem(0xAB01, 'g');
    addItem(0xAB02, 'g');
    addItem(0xC0FFEE, 'k');
    addItem(0xC0FFEF, 'k');
    ASSERT_TRUE(host.world.pickup(0xAB02));
    ASSERT_TRUE(host.world.pickup(0xC0FFEF));
    build();
    tick();  // the collectible first pass (one entry) completes, then the inventory pass runs
    EXPECT_EQ(host.calls(native::getCharacterInventory), 1u);
    EXPECT_EQ(host.calls(native::getInventoryBySlot), 3u);
    auto raw = host.logsStartingWith("Game sync: inventory ids raw: ");
    ASSERT_EQ(raw.size(), 1u);
    // The player's own inventory is one of the three characters': 3 usable.
    EXPECT_NE(raw[0].find("(3 usable)"), std::string::npos) << raw[0];
    EXPECT_NE(raw[0].find("ped=0x1"), std::string::npos) << raw[0];
    EXPECT_TRUE(
        host.logged("Game sync: 1 of 2 gang locations cleared, 1 of 2 weapon kits owned "
                    "(3 inventories)"));
    EXPECT_EQ(readFile("sync_state.txt"), "g AB02\nk C0FFEF\n");
    EXPECT_EQ(drain().collectedIds, (std::vector<uint32_t>{0xAB02, 0xC0FFEF}));

    // No change: the file is not written again.
    std::filesystem::remove(folder / "sync_state.txt");
    ticks(300);
    EXPECT_EQ(readFile("sync_state.txt"), "<missing>");
    ASSERT_TRUE(host.world.pickup(0xAB01));
    ticks(300);
    EXPECT_EQ(readFile("sync_state.txt"), "g AB01\ng AB02\nk C0FFEF\n");
    EXPECT_EQ(host.logsStartingWith("Game sync: inventory ids raw: ").size(), 1u);
}

TEST_F(ProgressScanTest, InventoryIdsKeepTheLow32BitsWithoutZeroAllOnesOrRepeats) {
    writeData("game_items.txt", "00000001 c gs:1\n00C0FFEE k gs:4\n");
    addItem(1, 'c');
    addItem(0xC0FFEE, 'k');
    host.override(native::getCharacterInventory, [](const auto&, auto& result) {
        testing::putResult<uint64_t>(result, 0x000000010000AAAAull);
        return true;
    });
    // Slot 0 repeats the player's id, slot 1 answers 0, slot 2 all ones in its low half.
    host.override(native::getInventoryBySlot, [](const auto& words, auto& result) {
        const uint64_t answers[3] = {0xAAAAull, 0x0000000200000000ull, 0x00000003FFFFFFFFull};
        testing::putResult<uint64_t>(result, answers[words[0] % 3]);
        return true;
    });
    std::vector<uint64_t> asked;
    host.override(native::getInventoryCount, [&asked](const auto& words, auto& result) {
        asked.push_back(words[0]);
        testing::putResult<int32_t>(result, 0);
        return true;
    });
    build();
    tick();
    EXPECT_TRUE(
        host.logged("Game sync: inventory ids raw: ped=0x10000AAAA character0=0xAAAA "
                    "character1=0x200000000 character2=0x3FFFFFFFF (1 usable)"));
    EXPECT_EQ(asked, (std::vector<uint64_t>{0xAAAA}));
}

TEST_F(ProgressScanTest, PassesRestartAfterTheirPauses) {
    writeData("game_items.txt", "00000001 c gs:1\n00000002 g gs:2\n00000003 t gs:3\n");
    addItem(1, 'c');
    addItem(2, 'g');
    addItem(3, 't');
    build();
    struct Scan {
        uint64_t native;
        std::vector<uint64_t> ticks;
    };
    Scan scans[] = {
        {native::getItemCollected, {}}, {native::isStatValid, {}}, {native::readStatInt, {}}};
    for (int t = 0; t < 400; ++t) {
        host.resetCounts();
        tick();
        for (Scan& scan : scans) {
            if (host.calls(scan.native) > 0) {
                scan.ticks.push_back(tickNumber);
            }
        }
    }
    EXPECT_EQ(scans[0].ticks, (std::vector<uint64_t>{1, 91, 181, 271, 361}));
    EXPECT_EQ(scans[1].ticks, (std::vector<uint64_t>{1, 301}));
    EXPECT_EQ(scans[2].ticks, (std::vector<uint64_t>{1, 91, 181, 271, 361}));
}

// The natives of the gang-location, weapon-kit and statistics scans.
constexpr uint64_t kLaterScanNatives[] = {native::isStatValid, native::getCharacterInventory,
                                          native::readStatInt};
constexpr const char* kLaterScanItems = "00000100 g gs:100\n00000101 k gs:101\n00000102 t gs:102\n";

TEST_F(ProgressScanTest, InventoryAndStatisticsWaitForTheCollectibleFirstPass) {
    writeData("game_items.txt", kLaterScanItems + numberedItems(1, 30, 'c'));
    addItem(0x100, 'g');
    addItem(0x101, 'k');
    addItem(0x102, 't');
    build();
    ticks(2);  // 30 collectibles: the first pass ends in the third tick
    for (uint64_t hash : kLaterScanNatives) {
        EXPECT_EQ(host.calls(hash), 0u) << std::hex << hash;
    }
    tick();
    ASSERT_TRUE(scan.collectibleFirstPassComplete());
    for (uint64_t hash : kLaterScanNatives) {
        EXPECT_GT(host.calls(hash), 0u) << std::hex << hash;
    }
}

TEST_F(ProgressScanTest, WithoutCollectiblesTheOtherScansNeverStart) {
    writeData("game_items.txt", kLaterScanItems);
    addItem(0x100, 'g');
    addItem(0x101, 'k');
    addItem(0x102, 't');
    build();
    ASSERT_EQ(scan.statisticsCount(), 1u);
    ticks(400);
    for (uint64_t hash : kLaterScanNatives) {
        EXPECT_EQ(host.calls(hash), 0u) << std::hex << hash;
    }
}

TEST_F(ProgressScanTest, InventoryStepsAreEightPerTick) {
    writeData("game_items.txt", "00000001 c gs:1\n" + numberedItems(0x100, 20, 'g'));
    addItem(1, 'c');
    build();
    tick();  // the collectible first pass, then the first 8 steps
    EXPECT_EQ(host.calls(native::isStatValid), 8u);
    tick();
    EXPECT_EQ(host.calls(native::isStatValid), 16u);
    EXPECT_FALSE(host.logsStartingWith("Game sync: 0 of 20").size() > 0);
    tick();
    EXPECT_EQ(host.calls(native::isStatValid), 20u);
    EXPECT_TRUE(host.logged(
        "Game sync: 0 of 20 gang locations cleared, 0 of 0 weapon kits owned (0 inventories)"));
}

TEST_F(ProgressScanTest, StatisticsSplitBareIdsFromFindsWithTheTrack) {
    writeData("game_items.txt",
              "00000001 c gs:1\n00000010 t gs:16\n00000011 j jumps\n"
              "00000012 m spots\n00000013 q robs\n00000014 r gs:20\n"
              "00000015 j jumps\n");
    addItem(1, 'c');
    for (uint32_t id = 0x10; id <= 0x15; ++id) {
        addItem(id, std::string("tjmqrj")[id - 0x10]);
    }
    ASSERT_TRUE(host.world.pickup(0x11));
    build();
    track = {{1.0, 2.0}, {3.0, 4.0}};
    tick();
    EXPECT_EQ(drain().collectedIds, (std::vector<uint32_t>{0x11}));
    EXPECT_TRUE(
        host.logged("Game sync: 0 stunts, 1 base jumps, 0 meditation spots, 0 robbery "
                    "locations done (game stats)"));
    for (uint32_t id : {0x10u, 0x12u, 0x13u, 0x14u}) {
        ASSERT_TRUE(host.world.pickup(id));
    }
    ticks(90);
    auto finds = drain();
    EXPECT_EQ(finds.collectedIds, (std::vector<uint32_t>{0x10, 0x14}));
    ASSERT_EQ(finds.foundItems.size(), 2u);
    EXPECT_EQ(finds.foundItems[0].id, 0x12u);
    EXPECT_EQ(finds.foundItems[1].id, 0x13u);
    ASSERT_EQ(finds.foundItems[0].trail.size(), 2u);
    EXPECT_EQ(finds.foundItems[0].trail[1].x, 3.0);
    EXPECT_TRUE(
        host.logged("Game sync: 1 stunts, 1 base jumps, 1 meditation spots, 2 robbery "
                    "locations done (game stats)"));
    EXPECT_EQ(host.calls(native::readStatBool), 2u);  // kind m only, in both passes
}

}  // namespace
}  // namespace kmap
