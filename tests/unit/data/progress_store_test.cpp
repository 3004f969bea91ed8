#include <gtest/gtest.h>

#include <string>

#include "data/progress_store.h"
#include "marker_test_support.h"
#include "platform/files.h"

namespace kmap {
namespace {

using testing::LogCapture;
using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

std::vector<std::filesystem::path> setAsideFiles(const ScratchFolder& folder) {
    return testing::setAsideFiles(folder.path() / "progress.json");
}

TEST(ProgressStore, WritesOneLineWithoutWhiteSpace) {
    ProgressStore store;
    EXPECT_EQ(store.serialize(), "{\"collected\":[]}");
    EXPECT_EQ(store.serialize().size(), 16u);
    store.collected = {"gs:-5"};
    EXPECT_EQ(store.serialize(), "{\"collected\":[\"gs:-5\"]}");
    store.collected = {"odd\"key\\\n"};
    EXPECT_EQ(store.serialize(), "{\"collected\":[\"odd\\\"key\\\\\\n\"]}");

    store.collected = {"gs:1", "mg:2", "zz:unknown", "收藏"};
    const std::string text = store.serialize();
    EXPECT_EQ(text.find_first_of(" \n\r\t"), std::string::npos);
    ProgressStore back;
    ASSERT_TRUE(back.parse(text));
    EXPECT_EQ(back.collected, store.collected);
}

TEST(ProgressStore, ParsesWhatItCanAndKeepsTheSetOnFailure) {
    struct Case {
        const char* text;
        bool ok;
        KeySet expected;
    };
    const Case cases[] = {
        {R"({"collected":["gs:1","gs:1",5,null,["gs:9"],"mg:2"]})", true, {"gs:1", "mg:2"}},
        {"\xEF\xBB\xBF{\"collected\":[\"gs:3\"]}", true, {"gs:3"}},
        {R"({"collected":["gs:1"],"version":2,"extra":{"a":[1]}})", true, {"gs:1"}},
        {R"({"other":["gs:1"]})", true, {}},
        {R"({"collected":"gs:1"})", true, {}},
        {R"(["gs:1"])", true, {}},
        {R"("text")", true, {}},
        {R"({"collected":["gs:1")", false, {"old"}},
        {R"({"collected":["gs:1"],})", false, {"old"}},
        {"", false, {"old"}},
        {"\xEF\xBB\xBF", false, {"old"}},
    };
    for (const Case& c : cases) {
        ProgressStore store;
        store.collected = {"old"};
        EXPECT_EQ(store.parse(c.text), c.ok) << c.text;
        EXPECT_EQ(store.collected, c.expected) << c.text;
    }
}

TEST(ProgressStore, SavesAndLoadsBack) {
    ScratchFolder folder;
    const auto path = folder / "nested" / "deeper" / "progress.json";
    ProgressStore store;
    store.collected = {"gs:1", "mg:-7", "xx:no marker of ours"};
    ASSERT_TRUE(store.save(path));  // creates the folders
    EXPECT_EQ(readFile(path), store.serialize());

    ProgressStore loaded;
    loaded.collected = {"stale"};
    ASSERT_TRUE(loaded.load(path));
    EXPECT_EQ(loaded.collected, store.collected);
    EXPECT_TRUE(loaded.isCollected("mg:-7"));
    EXPECT_FALSE(loaded.isCollected("mg:7"));

    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(platform::listFolder(path.parent_path()).size(), 1u);
}

TEST(ProgressStore, AMissingFileLeavesTheSetAndNothingIsSetAside) {
    ScratchFolder folder;
    LogCapture log;
    const auto path = folder / "progress.json";
    ProgressStore store;
    store.collected = {"gs:1"};
    EXPECT_FALSE(store.load(path));
    EXPECT_EQ(store.collected, KeySet{"gs:1"});
    ASSERT_TRUE(store.save(path));
    EXPECT_TRUE(setAsideFiles(folder).empty());
    EXPECT_TRUE(log.messages().empty());
}

TEST(ProgressStore, AnUnreadableFileIsSetAsideBeforeTheFirstSave) {
    ScratchFolder folder;
    LogCapture log;
    const auto path = folder / "progress.json";
    const std::string damaged = "{\"collected\":[\"gs:1\",\"gs:2\",\"gs";  // cut off mid-write
    writeFile(path, damaged);

    ProgressStore store;
    EXPECT_FALSE(store.load(path));
    EXPECT_TRUE(store.collected.empty());
    EXPECT_EQ(readFile(path), damaged);  // loading alone touches nothing

    store.collected = {"mg:5"};
    ASSERT_TRUE(store.save(path));
    const auto aside = setAsideFiles(folder);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), damaged);
    EXPECT_EQ(readFile(path), "{\"collected\":[\"mg:5\"]}");
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0],
              "Progress file could not be read; kept it as " + aside[0].string());

    // Only the first save sets aside; later ones just write.
    store.collected.insert("mg:6");
    ASSERT_TRUE(store.save(path));
    EXPECT_EQ(setAsideFiles(folder).size(), 1u);
    EXPECT_EQ(log.messages().size(), 1u);
}

// A file that parses but holds what a save would drop (a hand edit, another program's file) is
// read as far as it goes and set aside before the first save, like an unreadable one.
TEST(ProgressStore, AFileOfAnotherFormIsSetAsideBeforeTheFirstSave) {
    struct Case {
        const char* text;
        bool setAside;
        KeySet loaded;
    };
    const Case cases[] = {
        {R"({"collected":"mg:1,mg:2"})", true, {}},
        {R"(["mg:1","mg:2"])", true, {}},
        {R"("mg:1")", true, {}},
        {R"({"colected":["mg:1"]})", true, {}},
        {R"({"collected":["mg:1"],"notes":"by hand"})", true, {"mg:1"}},
        {R"({"collected":["mg:1",2]})", true, {"mg:1"}},
        {R"({"collected":["mg:1","mg:1"]})", false, {"mg:1"}},
        {"\xEF\xBB\xBF{\"collected\":[\"mg:1\"]}", false, {"mg:1"}},
        {R"({"collected":[]})", false, {}},
        {R"({})", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScratchFolder folder;
        LogCapture log;
        const auto path = folder / "progress.json";
        writeFile(path, c.text);
        ProgressStore store;
        EXPECT_TRUE(store.load(path));
        EXPECT_EQ(store.collected, c.loaded);
        store.collected.insert("gs:5");
        ASSERT_TRUE(store.save(path));
        EXPECT_EQ(readFile(path), store.serialize());
        const auto aside = setAsideFiles(folder);
        if (!c.setAside) {
            EXPECT_TRUE(aside.empty());
            EXPECT_TRUE(log.messages().empty());
            continue;
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), c.text);
        EXPECT_EQ(log.messages(),
                  std::vector<std::string>{
                      "Progress file holds more than a list of collected markers; kept it as " +
                      aside[0].string()});
        ASSERT_TRUE(store.save(path));
        EXPECT_EQ(setAsideFiles(folder).size(), 1u);
    }
}

TEST(ProgressStore, ASuccessfulLoadForgetsAnEarlierFailure) {
    ScratchFolder folder;
    const auto path = folder / "progress.json";
    writeFile(path, "garbage");
    ProgressStore store;
    EXPECT_FALSE(store.load(path));
    writeFile(path, "{\"collected\":[\"gs:1\"]}");
    EXPECT_TRUE(store.load(path));
    ASSERT_TRUE(store.save(path));
    EXPECT_TRUE(setAsideFiles(folder).empty());
}

TEST(ProgressStore, AFailedSaveSaysSo) {
    ScratchFolder folder;
    const auto path = folder / "progress.json";
    std::filesystem::create_directories(path / "in the way");
    ProgressStore store;
    store.collected = {"gs:1"};
    EXPECT_FALSE(store.save(path));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
}  // namespace kmap
