// Export and import of a progress slot: the files an export writes, what an import accepts and
// refuses, and the importer's worker.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "data/progress_export.h"
#include "data/progress_import.h"
#include "marker_test_support.h"

namespace kmap {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

KeySet asSet(const std::vector<std::string>& keys) {
    return KeySet(keys.begin(), keys.end());
}

void loadFixtures(const ScratchFolder& folder, MarkerStore& store, std::string_view progress) {
    writeFile(folder / "data" / "gamersky.json", testing::fixture("gamersky_small.json"));
    writeFile(folder / "data" / "mapgenie.json", testing::fixture("mapgenie_small.json"));
    writeFile(folder / "progress.json", progress);
    (void)store.loadAll(folder.path());
}

TEST(ProgressImport, KeysAreTheFormsAMarkerCanHave) {
    for (const char* key : {"gs:0", "mg:410007", "mg:-5", "gs:1234567890123456789"}) {
        EXPECT_TRUE(isMarkerKey(key)) << key;
    }
    for (const char* key : {"", "gs:", "mg:-", "xx:12", "GS:12", "mg:12a", "mg: 12", "mg:--1",
                            "gs:12345678901234567890"}) {
        EXPECT_FALSE(isMarkerKey(key)) << key;
    }
}

TEST(ProgressImport, EachFormatGivesItsKeysAndHostileTextIsRefused) {
    const struct {
        const char* what;
        std::string text;
        bool ok;
        std::vector<std::string> keys;
        const char* reason;
    } cases[] = {
        {"progress format",
         R"({"collected":["mg:1","gs:-2",7,"bad key"]})",
         true,
         {"mg:1", "gs:-2"},
         ""},
        {"progress format with a byte-order mark",
         "\xEF\xBB\xBF{\"collected\":[\"mg:1\"]}",
         true,
         {"mg:1"},
         ""},
        {"export CSV",
         "\xEF\xBB\xBFkey,source,category,title,collected\r\n"
         "mg:1,mapgenie,Card,\"A, \"\"quoted\"\"\r\ntitle\",yes\r\n"
         "mg:2,mapgenie,Card,B,no\r\nmg:3,mapgenie,,C,YES\r\nnot a key,,,,yes\r\n"
         "gs:4,gamersky,,,1",
         true,
         {"mg:1", "mg:3", "gs:4"},
         ""},
        {"a spreadsheet's own columns",
         "Title;x,collected,key\nA,x,mg:9\nB,,mg:8\n",
         true,
         {"mg:9"},
         ""},
        {"key list",
         "# from a friend\r\nmg:1\n\n  gs:2  \nmg:1\n",
         true,
         {"mg:1", "gs:2", "mg:1"},
         ""},
        {"empty", " \r\n\t", false, {}, "an empty file"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, {}, "a binary file"},
        {"JSON of another shape",
         R"({"markers":["mg:1"]})",
         false,
         {},
         "JSON without a \"collected\" list of marker keys"},
        {"JSON array", R"(["mg:1"])", false, {}, ""},
        {"broken JSON", R"({"collected":["mg:1")", false, {}, ""},
        {"a table without the columns",
         "title,source\nA,mapgenie\n",
         false,
         {},
         "a table without \"key\" and \"collected\" columns"},
        {"prose", "mg:1\nthese are my markers\n", false, {}, "line 2 is not a marker key"},
    };
    for (const auto& c : cases) {
        const ImportedKeys read = parseImportText(c.text);
        EXPECT_EQ(read.ok, c.ok) << c.what;
        if (c.ok) {
            // A progress file's keys come through a set, which has no order.
            if (c.text.find('{') != std::string::npos) {
                EXPECT_EQ(asSet(read.keys), asSet(c.keys)) << c.what;
            } else {
                EXPECT_EQ(read.keys, c.keys) << c.what;
            }
        } else if (*c.reason != '\0') {
            EXPECT_EQ(read.reason, c.reason) << c.what;
        }
    }
}

TEST(ProgressImport, AMillionKeysAreRefusedInEveryFormat) {
    std::string lines;
    std::string csv = "key,collected\n";
    std::string json = "{\"collected\":[";
    for (int i = 0; i < 1000000; ++i) {
        const std::string key = "mg:" + std::to_string(i);
        lines += key + "\n";
        csv += key + ",yes\n";
        json += (i == 0 ? "\"" : ",\"") + key + "\"";
    }
    json += "]}";
    const std::string reason = "more than " + std::to_string(kMaxImportKeys) + " marker keys";
    for (const std::string* text : {&lines, &csv, &json}) {
        const ImportedKeys read = parseImportText(*text);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.reason, reason);
        EXPECT_TRUE(read.keys.empty());
    }
    // Exactly the bound is still read.
    std::string bound;
    for (size_t i = 0; i < kMaxImportKeys; ++i) {
        bound += "gs:" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(parseImportText(bound).keys.size(), kMaxImportKeys);
}

TEST(ProgressImport, AFileLargerThanTheBoundIsNotRead) {
    ScratchFolder folder;
    const std::filesystem::path huge = folder / "huge.txt";
    {
        std::ofstream out(huge, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(kMaxImportFileBytes));
        out.put('\n');
    }
    const ImportedKeys read = readImportFile(huge);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, "larger than 16 MB");
    EXPECT_FALSE(readImportFile(folder / "missing.txt").ok);
}

TEST(ProgressExport, ExportThenImportIntoAnEmptySlotGivesTheSameSet) {
    ScratchFolder folder;
    MarkerStore store;
    // mg:999 names no loaded marker; it is exported and comes back all the same.
    loadFixtures(folder, store, R"({"collected":["gs:-5","mg:100","mg:101","mg:999"]})");
    const platform::CalendarDate day{2026, 7, 9};
    store.progressSlot = 2;
    const ExportResult result = exportProgress(store, folder / "exports", day);
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.stem, "progress-slot2-2026-07-09");
    const std::filesystem::path json = folder / "exports" / "progress-slot2-2026-07-09.json";
    const std::filesystem::path csv = folder / "exports" / "progress-slot2-2026-07-09.csv";
    EXPECT_EQ(readFile(json), store.progress.serialize());

    for (const std::filesystem::path& file : {json, csv}) {
        const ImportedKeys read = readImportFile(file);
        ASSERT_TRUE(read.ok) << file << ": " << read.reason;
        EXPECT_EQ(asSet(read.keys), store.progress.collected) << file;
    }
    const std::string table = readFile(csv);
    EXPECT_EQ(table.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(table.find("key,source,category,title,collected\r\n"), std::string::npos);
    EXPECT_NE(table.find("mg:102,mapgenie,"), std::string::npos);
    EXPECT_NE(table.find(",no\r\n"), std::string::npos);
    EXPECT_NE(table.find("mg:999,mapgenie,,,yes\r\n"), std::string::npos);
}

TEST(ProgressExport, TextFieldsAreQuotedAndNeverRunAsFormulas) {
    MarkerStore store;
    Marker marker;
    marker.key = "mg:1";
    marker.title = "=HYPERLINK(\"x\"),1";
    marker.categoryIndex = 0;
    store.databases[1].markers.push_back(marker);
    Category category;
    category.name = "+Cards";
    store.databases[1].categories.push_back(category);
    const std::string table = exportCsv(store);
    EXPECT_NE(table.find("\r\nmg:1,mapgenie,'+Cards,\"'=HYPERLINK(\"\"x\"\"),1\",no\r\n"),
              std::string::npos)
        << table;
}

TEST(ProgressImport, ImportedFilesMoveIntoDoneWithoutReplacingEarlierOnes) {
    ScratchFolder folder;
    const std::filesystem::path done = folder / "import" / "done";
    writeFile(done / "friend.json", "first");
    writeFile(done / "friend-2.json", "second");
    writeFile(folder / "import" / "friend.json", "third");
    writeFile(folder / "import" / "keys", "fourth");
    EXPECT_EQ(moveIntoDone(folder / "import" / "friend.json", done), done / "friend-3.json");
    EXPECT_EQ(moveIntoDone(folder / "import" / "keys", done), done / "keys");
    EXPECT_EQ(readFile(done / "friend.json"), "first");
    EXPECT_EQ(readFile(done / "friend-2.json"), "second");
    EXPECT_EQ(readFile(done / "friend-3.json"), "third");
    EXPECT_FALSE(std::filesystem::exists(folder / "import" / "friend.json"));
    EXPECT_TRUE(moveIntoDone(folder / "import" / "gone.txt", done).empty());
}

std::optional<ImportBatch> waitFor(ProgressImporter& importer) {
    for (int i = 0; i < 2000; ++i) {
        if (std::optional<ImportBatch> batch = importer.take()) {
            return batch;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

TEST(ProgressImporter, ScansAndReadsTheFolderOnItsOwnThread) {
    ScratchFolder folder;
    const std::filesystem::path import = folder / "import";
    writeFile(import / "b-friend.json", R"({"collected":["mg:1","mg:2"]})");
    writeFile(import / "a-list.txt", "gs:5\n");
    writeFile(import / "c-photo.png", std::string("\x89PNG\0\0", 6));
    writeFile(import / ".hidden", "mg:3\n");
    writeFile(import / "Thumbs.db", std::string("\xD0\xCF\x11\xE0\0", 5));
    writeFile(import / "done" / "old.json", R"({"collected":["mg:4"]})");

    ProgressImporter importer;
    EXPECT_FALSE(importer.take().has_value());  // nothing started
    ASSERT_TRUE(importer.startScan(import));
    EXPECT_FALSE(importer.startRead(import));  // one job at a time
    std::optional<ImportBatch> scan = waitFor(importer);
    ASSERT_TRUE(scan.has_value());
    EXPECT_TRUE(scan->scanOnly);
    ASSERT_EQ(scan->files.size(), 3u);
    EXPECT_EQ(scan->files[0].name, "a-list.txt");

    ASSERT_TRUE(importer.startRead(import));
    std::optional<ImportBatch> read = waitFor(importer);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->scanOnly);
    ASSERT_EQ(read->files.size(), 3u);
    EXPECT_EQ(read->files[0].read.keys, (std::vector<std::string>{"gs:5"}));
    EXPECT_EQ(asSet(read->files[1].read.keys), (KeySet{"mg:1", "mg:2"}));
    EXPECT_FALSE(read->files[2].read.ok);
    EXPECT_EQ(read->files[2].read.reason, "a binary file");
    EXPECT_FALSE(importer.take().has_value());  // taken once

    // A job still running when the importer goes is waited for.
    ProgressImporter leaving;
    ASSERT_TRUE(leaving.startRead(import));
}

}  // namespace
}  // namespace kmap
