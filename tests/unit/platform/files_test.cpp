#include "platform/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "scratch_folder.h"

namespace kmap::platform {
namespace {

using test::freshScratchFolder;

TEST(Files, ReplaceReadAppendRoundTrip) {
    const auto folder = freshScratchFolder("files-roundtrip");
    const auto file = folder / "sub" / "deeper" / "state.txt";
    EXPECT_FALSE(readWholeFile(file).has_value());
    ASSERT_TRUE(createParentFolders(file));
    ASSERT_TRUE(replaceFileAtomically(file, std::string("one\r\n\0two", 10)));
    EXPECT_EQ(*readWholeFile(file), std::string("one\r\n\0two", 10));
    ASSERT_TRUE(replaceFileAtomically(file, "new"));
    ASSERT_TRUE(appendToFile(file, "+tail"));
    EXPECT_EQ(*readWholeFile(file), "new+tail");
    EXPECT_TRUE(isRegularFile(file));
    EXPECT_FALSE(isRegularFile(folder));
    // No temporary sibling is left behind.
    EXPECT_EQ(listFolder(file.parent_path()).size(), 1u);
}

TEST(Files, ReplaceIntoMissingFolderFailsAndLeavesNothing) {
    const auto folder = freshScratchFolder("files-missing");
    EXPECT_FALSE(replaceFileAtomically(folder / "nope" / "x.txt", "x"));
    EXPECT_TRUE(listFolder(folder).empty());
}

TEST(Files, ListFolderIsSortedAndEmptyForMissing) {
    const auto folder = freshScratchFolder("files-list");
    ASSERT_TRUE(replaceFileAtomically(folder / "b.txt", "b"));
    ASSERT_TRUE(replaceFileAtomically(folder / "a.txt", "a"));
    const auto entries = listFolder(folder);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].filename(), "a.txt");
    EXPECT_TRUE(listFolder(folder / "missing").empty());
}

void setWritable(const std::filesystem::path& file, bool writable) {
    const auto write = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                       std::filesystem::perms::others_write;
    std::filesystem::permissions(
        file, writable ? std::filesystem::perms::owner_write : write,
        writable ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
}

// The rename of an atomic replace needs only the folder's permission: a read-only file must be
// refused before it, by every writer.
TEST(Files, AReadOnlyFileIsNeitherReplacedNorAppendedTo) {
    const auto folder = freshScratchFolder("files-read-only");
    const auto file = folder / "settings.ini";
    ASSERT_TRUE(replaceFileAtomically(file, "mine"));
    EXPECT_FALSE(isReadOnlyFile(file));
    EXPECT_FALSE(isReadOnlyFile(folder / "missing"));
    setWritable(file, false);
    ASSERT_TRUE(isReadOnlyFile(file));
    const auto mode = std::filesystem::status(file).permissions();

    EXPECT_FALSE(replaceFileAtomically(file, "new"));
    EXPECT_FALSE(appendToFile(file, "+tail"));
    EXPECT_EQ(readWholeFile(file).value_or("<missing>"), "mine");
    EXPECT_TRUE(isReadOnlyFile(file));
    EXPECT_EQ(std::filesystem::status(file).permissions(), mode);
    EXPECT_EQ(listFolder(folder).size(), 1u);  // no temporary file left

    setWritable(file, true);
    EXPECT_TRUE(replaceFileAtomically(file, "new"));
    EXPECT_EQ(readWholeFile(file).value_or("<missing>"), "new");
}

TEST(Files, AReplacedFileKeepsItsPermissions) {
    const auto folder = freshScratchFolder("files-mode");
    const auto file = folder / "progress.json";
    ASSERT_TRUE(replaceFileAtomically(file, "old"));
    // Only the owner may read it (where the system has such modes).
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace);
    const auto mode = std::filesystem::status(file).permissions();
    ASSERT_TRUE(replaceFileAtomically(file, "new"));
    EXPECT_EQ(std::filesystem::status(file).permissions(), mode);
}

TEST(Files, AReplaceWaitsBrieflyForAReaderThatHoldsTheFile) {
    // A reader such as an editor or a virus scanner holds the file open (on Windows without
    // sharing deletion, so the rename over it fails while it is open).
    const auto folder = freshScratchFolder("files-held");
    const auto file = folder / "KarvonaNativeMap.ini";
    ASSERT_TRUE(replaceFileAtomically(file, "old"));
    {
        std::optional<std::ifstream> reader(std::in_place, file, std::ios::binary);
        ASSERT_TRUE(reader->is_open());
        std::thread closer([&reader] {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            reader.reset();
        });
        const bool replaced = replaceFileAtomically(file, "new");
        closer.join();
        EXPECT_TRUE(replaced);
        EXPECT_EQ(readWholeFile(file).value_or("<missing>"), "new");
    }
    // A reader that keeps it open: the save fails on Windows and keeps the old file whole.
    std::ifstream reader(file, std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    const bool replaced = replaceFileAtomically(file, "newer");
    reader.close();
#ifdef _WIN32
    EXPECT_FALSE(replaced);
    EXPECT_EQ(readWholeFile(file).value_or("<missing>"), "new");
#else
    EXPECT_TRUE(replaced);
    EXPECT_EQ(readWholeFile(file).value_or("<missing>"), "newer");
#endif
    EXPECT_EQ(listFolder(folder).size(), 1u);  // no temporary file left
}

}  // namespace
}  // namespace kmap::platform
