#include "data/saved_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/progress_store.h"
#include "data/settings.h"
#include "marker_test_support.h"

namespace kmap {
namespace {

using testing::LogCapture;
using testing::readFile;
using testing::ScratchFolder;
using testing::setReadOnly;
using testing::writeFile;

// A user who made the settings or the progress read-only keeps them as they are: the save
// fails with the reason ReadOnly, neither replaces nor sets aside the file, and leaves the
// telling to the caller's save policy.
TEST(SavedFile, AReadOnlyFileIsKeptAndRefusedAsReadOnly) {
    struct Case {
        const char* name;
        const char* content;  // what the user's file holds
        std::function<platform::WriteResult(const std::filesystem::path&)> save;
    };
    const Case cases[] = {
        {"KarvonaNativeMap.ini", "menu_key=F5\n",
         [](const std::filesystem::path& path) {
             Settings settings;
             return settings.save(path);
         }},
        {"progress.json", "{\"collected\":[\"gs:1\"]}",
         [](const std::filesystem::path& path) {
             ProgressStore store;
             EXPECT_TRUE(store.load(path));
             store.collected.insert("gs:2");
             return store.save(path);
         }},
        // One the store could not read: not set aside either.
        {"progress.json", "{\"collected\":[\"gs:1\"",
         [](const std::filesystem::path& path) {
             ProgressStore store;
             EXPECT_FALSE(store.load(path));
             return store.save(path);
         }},
        {"progress.json", "{\"collected\":\"gs:1,gs:2\"}",
         [](const std::filesystem::path& path) {
             ProgressStore store;
             EXPECT_TRUE(store.load(path));
             return store.save(path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.content);
        ScratchFolder folder;
        const auto path = folder / c.name;
        writeFile(path, c.content);
        setReadOnly(path, true);
        LogCapture log;
        EXPECT_EQ(c.save(path).error, platform::WriteError::ReadOnly);
        EXPECT_EQ(readFile(path), c.content);
        EXPECT_EQ(platform::listFolder(folder.path()).size(), 1u);
        EXPECT_TRUE(platform::isReadOnlyFile(path));
        EXPECT_TRUE(log.messages().empty());

        setReadOnly(path, false);
        EXPECT_TRUE(c.save(path));
        EXPECT_NE(readFile(path), c.content);
    }
}

TEST(SavedFile, CreatesTheFoldersAboveAndLogsNothing) {
    ScratchFolder folder;
    LogCapture log;
    const auto path = folder / "a" / "b" / "file.txt";
    ASSERT_TRUE(saveWholeFile(path, "bytes"));
    EXPECT_EQ(readFile(path), "bytes");
    EXPECT_FALSE(saveWholeFile(folder / "a", "a folder is in the way"));
    EXPECT_TRUE(log.messages().empty());
}

}  // namespace
}  // namespace kmap
