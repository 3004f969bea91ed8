#include <gtest/gtest.h>

#include <string>

#include "data/marker_store.h"
#include "marker_test_support.h"

namespace kmap {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

constexpr platform::CalendarDate kToday{2026, 3, 14};

// A plug-in folder with the small fixtures as its data files, loaded in slot `slot`.
struct SlotFolder {
    ScratchFolder folder;
    MarkerStore store;

    explicit SlotFolder(int32_t slot = 1, std::string_view progress = "") {
        writeFile(folder / "data" / "gamersky.json", testing::fixture("gamersky_small.json"));
        writeFile(folder / "data" / "mapgenie.json", testing::fixture("mapgenie_small.json"));
        if (!progress.empty()) {
            writeFile(folder / progressFileName(slot), progress);
        }
        store.progress.backups.today = [] { return kToday; };
        store.progressSlot = slot;
        (void)store.loadAll(folder.path());
    }
    int32_t collected(int32_t source) const {
        return store
            .progressCounts(source == kSourceMapGenie ? DataSource::MapGenie : DataSource::Gamersky)
            .collected;
    }
    SlotSwitch switchTo(int32_t slot) { return store.switchProgressSlot(folder.path(), slot); }
};

TEST(ProgressSlots, SlotOneIsTheOldFileAndTheOthersHaveTheirOwn) {
    const struct {
        int32_t slot;
        const char* file;
    } cases[] = {{1, "progress.json"},   {2, "progress-2.json"}, {3, "progress-3.json"},
                 {4, "progress-4.json"}, {0, "progress.json"},   {5, "progress.json"}};
    for (const auto& c : cases) {
        EXPECT_EQ(progressFileName(c.slot), c.file) << c.slot;
    }
    SlotFolder slot3(3, R"({"collected":["mg:100"]})");
    EXPECT_EQ(slot3.store.progress.path, slot3.folder / "progress-3.json");
    EXPECT_EQ(slot3.collected(kSourceMapGenie), 1);
}

TEST(ProgressSlots, SwitchingLoadsTheOtherSetAndCountsAndLeavesEachFileAsItWas) {
    SlotFolder s(1, R"({"collected":["gs:-5","mg:100","mg:101"]})");
    writeFile(s.folder / "progress-2.json", R"({"collected":["mg:102"]})");
    const std::string slot1 = readFile(s.folder / "progress.json");

    ASSERT_TRUE(s.switchTo(2).switched);
    EXPECT_EQ(s.store.progressSlot, 2);
    EXPECT_EQ(s.store.progress.collected, (KeySet{"mg:102"}));
    EXPECT_EQ(s.collected(kSourceGamersky), 0);
    EXPECT_EQ(s.collected(kSourceMapGenie), 1);
    // Nothing changed, so nothing was written.
    EXPECT_EQ(readFile(s.folder / "progress.json"), slot1);

    (void)s.store.toggleCollected({kSourceGamersky, 1});  // gs:12, into slot 2 only
    EXPECT_EQ(readFile(s.folder / "progress.json"), slot1);
    EXPECT_NE(readFile(s.folder / "progress-2.json").find("\"gs:12\""), std::string::npos);

    ASSERT_TRUE(s.switchTo(1).switched);
    EXPECT_EQ(s.store.progress.collected, (KeySet{"gs:-5", "mg:100", "mg:101"}));
    EXPECT_EQ(s.collected(kSourceGamersky), 1);
    EXPECT_EQ(s.collected(kSourceMapGenie), 2);

    ASSERT_TRUE(s.switchTo(4).switched);  // no file yet: an empty slot, no file written
    EXPECT_TRUE(s.store.progress.collected.empty());
    EXPECT_EQ(s.collected(kSourceMapGenie), 0);
    EXPECT_FALSE(std::filesystem::exists(s.folder / "progress-4.json"));
}

// A save the policy still owes (the file could not be written) belongs to its own slot.
TEST(ProgressSlots, AnOwedSaveIsWrittenToItsOwnSlotBeforeTheSwitchAndHoldsItUntilThen) {
    SlotFolder s(1, R"({"collected":["mg:100"]})");
    testing::setReadOnly(s.folder / "progress.json", true);
    EXPECT_EQ(s.store.markCollected({"mg:101"}, true), 1);
    EXPECT_TRUE(s.store.progressSave.owed());
    EXPECT_FALSE(s.switchTo(2).switched);
    EXPECT_EQ(s.store.progressSlot, 1);
    EXPECT_EQ(s.store.progress.path, s.folder / "progress.json");
    EXPECT_EQ(s.store.progress.collected, (KeySet{"mg:100", "mg:101"}));
    testing::setReadOnly(s.folder / "progress.json", false);
    ASSERT_TRUE(s.switchTo(2).switched);
    EXPECT_FALSE(s.store.progressSave.owed());
    ProgressStore slot1;
    ASSERT_TRUE(slot1.load(s.folder / "progress.json"));
    EXPECT_EQ(slot1.collected, (KeySet{"mg:100", "mg:101"}));
    EXPECT_FALSE(std::filesystem::exists(s.folder / "progress-2.json"));
}

TEST(ProgressSlots, ADamagedSlotStartsEmptyAndIsKeptBeforeItsFirstSave) {
    SlotFolder s(1, R"({"collected":["mg:100"]})");
    const std::string damaged = R"({"collected":["mg:101","mg)";
    writeFile(s.folder / "progress-3.json", damaged);
    const SlotSwitch result = s.switchTo(3);
    ASSERT_TRUE(result.switched);
    EXPECT_TRUE(result.unreadable);
    EXPECT_TRUE(s.store.progress.collected.empty());  // not slot 1's set
    EXPECT_EQ(s.collected(kSourceMapGenie), 0);
    EXPECT_EQ(readFile(s.folder / "progress-3.json"), damaged);

    (void)s.store.toggleCollected({kSourceMapGenie, 2});
    const auto kept = testing::setAsideFiles(s.folder / "progress-3.json");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]), damaged);
    EXPECT_EQ(readFile(s.folder / "progress-3.json"), R"({"collected":["mg:102"]})");
}

TEST(ProgressSlots, EachSlotHasItsOwnDailyBackupsAndRestore) {
    SlotFolder s(1, R"({"collected":["mg:100"]})");
    writeFile(s.folder / "progress-2.json", R"({"collected":["mg:101"]})");
    ASSERT_TRUE(s.switchTo(2).switched);
    (void)s.store.toggleCollected({kSourceMapGenie, 2});
    const std::filesystem::path backups = s.folder / "backups";
    EXPECT_EQ(readFile(backups / "progress-2-2026-03-14.json"), R"({"collected":["mg:101"]})");
    EXPECT_FALSE(std::filesystem::exists(backups / "progress-2026-03-14.json"));

    // Slot 1 has not had its backup today: its first change makes it.
    ASSERT_TRUE(s.switchTo(1).switched);
    (void)s.store.toggleCollected({kSourceMapGenie, 2});
    EXPECT_EQ(readFile(backups / "progress-2026-03-14.json"), R"({"collected":["mg:100"]})");

    // A lost slot 4 comes back from its own backup, not from another slot's.
    writeFile(backups / "progress-4-2026-03-10.json", R"({"collected":["gs:12"]})");
    writeFile(backups / "progress-2026-03-12.json", R"({"collected":["gs:-5"]})");
    ASSERT_TRUE(s.switchTo(4).switched);
    EXPECT_EQ(s.store.progress.collected, (KeySet{"gs:12"}));
    ASSERT_TRUE(s.store.progress.restoredFrom.has_value());
    EXPECT_EQ(readFile(s.folder / "progress-4.json"), R"({"collected":["gs:12"]})");
}

TEST(ProgressSlots, MergeOnlyAddsAndKeepsTheCounts) {
    SlotFolder s(1, R"({"collected":["mg:100"]})");
    EXPECT_EQ(s.store.mergeCollected({"mg:100", "mg:101", "gs:777", "mg:101"}), 2);
    EXPECT_EQ(s.store.progress.collected, (KeySet{"mg:100", "mg:101", "gs:777"}));
    EXPECT_EQ(s.collected(kSourceMapGenie), 2);
    EXPECT_EQ(s.collected(kSourceGamersky), 0);  // gs:777 names no loaded marker
    EXPECT_EQ(s.store.mergeCollected({}), 0);
}

}  // namespace
}  // namespace kmap
