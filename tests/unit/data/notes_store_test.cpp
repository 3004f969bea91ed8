// The player's notes on markers: notes.json, its daily backups and the restore at start, and a
// note kept for a marker the data no longer holds.

#include <gtest/gtest.h>

#include <string>

#include "data/marker_store.h"
#include "data/notes_store.h"
#include "marker_test_support.h"

namespace kmap {
namespace {

using testing::addDays;
using testing::LogCapture;
using testing::readFile;
using testing::ScratchFolder;
using testing::setAsideFiles;
using testing::writeFile;

constexpr platform::CalendarDate kDay0{2025, 3, 1};

const char* const kData =
    R"({"groups": [{"id": 1, "name": "G", "categories": [{"id": 10, "name": "C"}]}],
        "markers": [{"id": 1, "catId": 10, "title": "One"}, {"id": 2, "catId": 10, "title": "Two"}]})";

TEST(NotesStore, SavesAndReadsBackUnicodeAndQuotedTexts) {
    ScratchFolder folder;
    NotesStore store;
    EXPECT_TRUE(store.set("mg:1", "needs the boat \"after\" chapter 3\n"));
    EXPECT_TRUE(store.set("gs:7", "松冠镇 · café ✓"));
    EXPECT_FALSE(store.set("gs:7", "松冠镇 · café ✓"));  // the same text changes nothing
    EXPECT_TRUE(store.set("mg:9", "gone soon"));
    EXPECT_TRUE(store.set("mg:9", ""));  // an empty text removes the note
    ASSERT_TRUE(store.save(folder / "notes.json"));
    EXPECT_EQ(readFile(folder / "notes.json"),
              "{\"notes\":{\"gs:7\":\"松冠镇 · café ✓\",\"mg:1\":\"needs the boat "
              "\\\"after\\\" chapter 3\\n\"}}");

    NotesStore loaded;
    ASSERT_TRUE(loaded.load(folder / "notes.json"));
    EXPECT_EQ(loaded.notes, store.notes);
    // Members that are no note are left out; other kinds of root give no notes.
    ASSERT_TRUE(loaded.parse(R"({"notes": {"a": "x", "b": 3, "c": "", "": "y"}, "other": 1})"));
    EXPECT_EQ(loaded.notes.size(), 1u);
    EXPECT_FALSE(NotesStore::holdsNotes("[1]"));
    EXPECT_FALSE(NotesStore::holdsNotes(R"({"notes": []})"));
    EXPECT_TRUE(NotesStore::holdsNotes(R"({"notes": {}})"));
}

// A store in a scratch folder as MarkerStore::loadAll sets it up, on the test's own clock.
struct NotesFolder {
    ScratchFolder folder;
    platform::CalendarDate today = kDay0;

    void prepare(MarkerStore& store) {
        store.notes.backups.today = [this] { return today; };
        store.progress.backups.today = [this] { return today; };
    }
    std::filesystem::path notes() const { return folder / "notes.json"; }
    std::filesystem::path backup(int days) const {
        return folder / "backups" / ("notes-" + dateText(addDays(kDay0, days)) + ".json");
    }
};

TEST(NotesStore, ANoteOfAMarkerGoneFromTheDataIsKeptAndCounted) {
    NotesFolder f;
    writeFile(f.folder / "data" / "mapgenie.json", kData);
    {
        MarkerStore store;
        f.prepare(store);
        ASSERT_TRUE(store.loadAll(f.folder.path()));
        EXPECT_TRUE(store.setNote(MarkerRef{kSourceMapGenie, 0}, "first"));
        EXPECT_TRUE(store.setNote(MarkerRef{kSourceMapGenie, 1}, "second"));
        EXPECT_FALSE(store.setNote(MarkerRef{kSourceMapGenie, 5}, "nobody"));
    }
    // The next data file no longer holds marker 2.
    writeFile(f.folder / "data" / "mapgenie.json",
              R"({"markers": [{"id": 1, "title": "One"}, {"id": 3, "title": "Three"}]})");
    LogCapture log;
    MarkerStore store;
    f.prepare(store);
    ASSERT_TRUE(store.loadAll(f.folder.path()));
    EXPECT_TRUE(log.contains("Loaded notes.json: 2 notes, 1 of markers not in the data"));
    ASSERT_NE(store.noteOf(MarkerRef{kSourceMapGenie, 0}), nullptr);
    EXPECT_EQ(*store.noteOf(MarkerRef{kSourceMapGenie, 0}), "first");
    EXPECT_EQ(store.noteOf(MarkerRef{kSourceMapGenie, 1}), nullptr);
    // Saving again (a note edited) keeps the note of the marker that is gone.
    EXPECT_TRUE(store.setNote(MarkerRef{kSourceMapGenie, 1}, "third"));
    EXPECT_NE(readFile(f.notes()).find("\"mg:2\":\"second\""), std::string::npos);
}

TEST(NotesStore, ADamagedFileAtStartIsRestoredFromItsBackup) {
    NotesFolder f;
    writeFile(f.folder / "data" / "mapgenie.json", kData);
    {
        MarkerStore store;
        f.prepare(store);
        ASSERT_TRUE(store.loadAll(f.folder.path()));
        ASSERT_TRUE(store.setNote(MarkerRef{kSourceMapGenie, 0}, "day one"));
        f.today = addDays(kDay0, 1);
        // The first change of the next day copies the file as it was.
        ASSERT_TRUE(store.setNote(MarkerRef{kSourceMapGenie, 1}, "day two"));
    }
    EXPECT_EQ(readFile(f.backup(1)), "{\"notes\":{\"mg:1\":\"day one\"}}");
    writeFile(f.notes(), "{\"notes\":{\"mg:1\":\"da");  // cut mid-write by another program

    LogCapture log;
    MarkerStore store;
    f.prepare(store);
    ASSERT_TRUE(store.loadAll(f.folder.path()));
    ASSERT_TRUE(store.notes.restoredFrom.has_value());
    EXPECT_EQ(*store.notes.restoredFrom, addDays(kDay0, 1));
    ASSERT_NE(store.noteOf(MarkerRef{kSourceMapGenie, 0}), nullptr);
    EXPECT_EQ(*store.noteOf(MarkerRef{kSourceMapGenie, 0}), "day one");
    EXPECT_EQ(log.countContaining("Notes file could not be read; restored the backup of"), 1);
    // The damaged file is kept for the player, the restored notes are in its place.
    ASSERT_EQ(setAsideFiles(f.notes()).size(), 1u);
    EXPECT_EQ(readFile(setAsideFiles(f.notes())[0]), "{\"notes\":{\"mg:1\":\"da");
    EXPECT_EQ(readFile(f.notes()), "{\"notes\":{\"mg:1\":\"day one\"}}");

    // Without a usable backup the damaged file is set aside by the first save.
    NotesFolder bare;
    writeFile(bare.folder / "data" / "mapgenie.json", kData);
    writeFile(bare.notes(), "not json");
    MarkerStore fresh;
    bare.prepare(fresh);
    ASSERT_TRUE(fresh.loadAll(bare.folder.path()));
    EXPECT_TRUE(fresh.notes.notes.empty());
    ASSERT_TRUE(fresh.setNote(MarkerRef{kSourceMapGenie, 0}, "new"));
    ASSERT_EQ(setAsideFiles(bare.notes()).size(), 1u);
    EXPECT_EQ(readFile(setAsideFiles(bare.notes())[0]), "not json");
}

TEST(NotesStore, ANoteThatCannotBeSavedIsKeptAndSavedOnceTheFileCanBeWritten) {
    NotesFolder f;
    writeFile(f.folder / "data" / "mapgenie.json", kData);
    writeFile(f.notes(), "{\"notes\":{}}");
    MarkerStore store;
    f.prepare(store);
    double now = 0.0;
    store.notesSave.clock = [&now] { return now; };
    ASSERT_TRUE(store.loadAll(f.folder.path()));
    testing::setReadOnly(f.notes(), true);
    LogCapture log;
    EXPECT_FALSE(store.setNote(MarkerRef{kSourceMapGenie, 0}, "kept"));
    ASSERT_NE(store.noteOf(MarkerRef{kSourceMapGenie, 0}), nullptr);  // kept in memory
    EXPECT_TRUE(store.notesSave.owed());
    EXPECT_EQ(log.countContaining("Not saved: "), 1);
    ASSERT_TRUE(store.notesSave.takeNotice().has_value());  // the player is told
    EXPECT_EQ(readFile(f.notes()), "{\"notes\":{}}");
    testing::setReadOnly(f.notes(), false);
    now = 5.0;
    store.notesSave.retryIfDue();
    EXPECT_FALSE(store.notesSave.owed());
    EXPECT_EQ(readFile(f.notes()), "{\"notes\":{\"mg:1\":\"kept\"}}");
}

}  // namespace
}  // namespace kmap
