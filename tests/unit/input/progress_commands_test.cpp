// The Settings tab's progress rows: switching slots, export and import as the player sees them.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "data/progress_import.h"
#include "input_fixture.h"
#include "model/progress_transfer.h"

namespace kmap {
namespace {

using test::addMarker;
using test::InputTest;

void write(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct ProgressRows : InputTest {
    ProgressRows() {
        for (int i = 0; i < 3; ++i) {
            addMarker(*state, kSourceMapGenie, 10.0 * i, 10.0);  // mg:1 .. mg:3
        }
        state->markers.bindProgressSlot(folder, 1);
    }
    void run(CommandId id) { input.runCommand(*state, bridge, player, id); }
    // Frame steps until the importer is idle again (its worker reads the files).
    void settleImport() {
        for (int i = 0; i < 2000; ++i) {
            now += 0.01;
            progressImportStep(*state, now);
            if (!state->importer.busy() && !state->importRequested) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FAIL() << "the importer did not finish";
    }
    int32_t mapGenieCollected() const {
        return state->markers.progressCounts(DataSource::MapGenie).collected;
    }
    double now = 100.0;
};

TEST_F(ProgressRows, TheSlotRowTurnsThroughTheFourSlotsAndWritesTheSettingOnlyWhenNotOne) {
    (void)state->markers.markCollected({"mg:1"}, true);
    write(folder / "progress-2.json", R"({"collected":["mg:2","mg:3","mg:77"]})");
    state->clusters.valid = true;
    run(CommandId::ProgressSlot);
    EXPECT_EQ(state->toastText, u"Slot 2: 3 collected");
    EXPECT_EQ(state->settings.progress_slot, 2);
    EXPECT_NE(settingsFile().find("progress_slot=2\r\n"), std::string::npos);
    EXPECT_EQ(mapGenieCollected(), 2);
    EXPECT_FALSE(state->clusters.valid);

    run(CommandId::ProgressSlot);
    EXPECT_EQ(state->toastText, u"Slot 3: 0 collected");
    write(folder / "progress-4.json", "\x01\x02 not json");
    run(CommandId::ProgressSlot);
    EXPECT_EQ(state->toastText, u"Slot 4: file unreadable, kept aside");
    EXPECT_EQ(readFile(folder / "progress-4.json"), "\x01\x02 not json");
    run(CommandId::ProgressSlot);
    EXPECT_EQ(state->toastText, u"Slot 1: 1 collected");
    EXPECT_EQ(state->markers.progress.collected, (KeySet{"mg:1"}));
    // Back on slot 1 the file is as every earlier version wrote it: no progress_slot line.
    EXPECT_EQ(settingsFile().find("progress_slot"), std::string::npos);
}

TEST_F(ProgressRows, ExportWritesBothFilesNamedWithTheSlotAndTheDay) {
    (void)state->markers.markCollected({"mg:2"}, true);
    state->markers.databaseOf(kSourceMapGenie).markers[1].title = "Vault";
    run(CommandId::ExportProgress);
    const std::string stem = "progress-slot1-" + dateText(platform::localDate());
    EXPECT_EQ(state->toastText, u"Exported to exports/" + toWide(stem));
    EXPECT_EQ(readFile(folder / "exports" / (stem + ".json")), R"({"collected":["mg:2"]})");
    EXPECT_NE(readFile(folder / "exports" / (stem + ".csv")).find("mg:2,mapgenie,,Vault,yes"),
              std::string::npos);

    // A file where the folder should be: the toast names the file and the reason.
    std::filesystem::remove_all(folder / "exports");
    write(folder / "exports", "in the way");
    run(CommandId::ExportProgress);
    EXPECT_EQ(state->toastText, u"" + toWide(stem) + u".json not saved: cannot be written");
}

TEST_F(ProgressRows, ImportMergesTheDroppedFilesMovesThemAndNamesTheUnreadable) {
    (void)state->markers.markCollected({"mg:1"}, true);
    const std::filesystem::path import = folder / "import";
    write(import / "friend.json", R"({"collected":["mg:2","mg:1"]})");
    write(import / "keys.txt", "mg:3\n");
    write(import / "photo.png", std::string("\x89PNG\0\0", 6));

    // The Settings tab counts what waits there.
    state->menuOpen = true;
    state->menuTab = MenuTab::Settings;
    settleImport();
    progressImportStep(*state, now);
    EXPECT_EQ(state->importWaiting, 3);

    run(CommandId::ImportProgress);
    settleImport();
    EXPECT_EQ(state->toastText, u"+2 collected from 2 files  ·  Not imported: photo.png");
    EXPECT_EQ(state->markers.progress.collected, (KeySet{"mg:1", "mg:2", "mg:3"}));
    EXPECT_EQ(mapGenieCollected(), 3);
    EXPECT_EQ(readFile(folder / "backups" / "progress-before-import.json"),
              R"({"collected":["mg:1"]})");
    ProgressStore saved;
    ASSERT_TRUE(saved.load(folder / "progress.json"));
    EXPECT_EQ(saved.collected, state->markers.progress.collected);
    EXPECT_TRUE(std::filesystem::exists(import / "done" / "friend.json"));
    EXPECT_TRUE(std::filesystem::exists(import / "done" / "keys.txt"));
    EXPECT_TRUE(std::filesystem::exists(import / "photo.png"));
    EXPECT_FALSE(std::filesystem::exists(import / "friend.json"));

    // A friend's file under the same name again: nothing is un-collected, nothing replaced.
    std::filesystem::remove(import / "photo.png");
    write(import / "friend.json", R"({"collected":["mg:1"]})");
    run(CommandId::ImportProgress);
    settleImport();
    EXPECT_EQ(state->toastText, u"+0 collected from friend.json");
    EXPECT_EQ(state->markers.progress.collected.size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(import / "done" / "friend-2.json"));
    EXPECT_EQ(readFile(import / "done" / "friend.json"), R"({"collected":["mg:2","mg:1"]})");

    run(CommandId::ImportProgress);
    settleImport();
    EXPECT_EQ(state->toastText, u"Import (no files in import/)");
}

TEST_F(ProgressRows, FilesReadForASlotTheSwitchLeftStayForTheNextImport) {
    write(folder / "import" / "keys.txt", "mg:3\n");
    run(CommandId::ImportProgress);
    run(CommandId::ProgressSlot);
    settleImport();
    EXPECT_EQ(state->toastText, u"Slot 2: 0 collected");
    EXPECT_TRUE(state->markers.progress.collected.empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "import" / "keys.txt"));
    run(CommandId::ImportProgress);
    settleImport();
    EXPECT_EQ(state->toastText, u"+1 collected from keys.txt");
    EXPECT_EQ(readFile(folder / "progress-2.json"), R"({"collected":["mg:3"]})");
}

}  // namespace
}  // namespace kmap
