#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

    EXPECT_EQ(replaceFileAtomically(file, "new").error, WriteError::ReadOnly);
    EXPECT_EQ(appendToFile(file, "+tail").error, WriteError::ReadOnly);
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
        const WriteResult replaced = replaceFileAtomically(file, "new");
        closer.join();
        EXPECT_TRUE(replaced);
        EXPECT_EQ(readWholeFile(file).value_or("<missing>"), "new");
    }
    // A reader that keeps it open: the save fails on Windows and keeps the old file whole.
    std::ifstream reader(file, std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    const WriteResult replaced = replaceFileAtomically(file, "newer");
    reader.close();
#ifdef _WIN32
    EXPECT_EQ(replaced.error, WriteError::Held);
    EXPECT_EQ(readWholeFile(file).value_or("<missing>"), "new");
#else
    EXPECT_TRUE(replaced);
    EXPECT_EQ(readWholeFile(file).value_or("<missing>"), "newer");
#endif
    EXPECT_EQ(listFolder(folder).size(), 1u);  // no temporary file left
}

// The system's codes become the reasons a player is told.
TEST(Files, SystemErrorsBecomeTheReasonsAPlayerIsTold) {
    const std::pair<int, WriteError> errnoCases[] = {
        {0, WriteError::None},          {EROFS, WriteError::ReadOnly},
        {ENOSPC, WriteError::DiskFull}, {EFBIG, WriteError::DiskFull},
        {EBUSY, WriteError::Held},      {ETXTBSY, WriteError::Held},
        {EACCES, WriteError::Denied},   {EPERM, WriteError::Denied},
        {EIO, WriteError::Other},       {ENOENT, WriteError::Other},
    };
    for (const auto& [code, reason] : errnoCases) {
        EXPECT_EQ(writeErrorOfErrno(code), reason) << code;
        EXPECT_EQ(writeErrorOf(std::error_code(code, std::generic_category())), reason) << code;
    }
    // ERROR_ACCESS_DENIED 5, ERROR_WRITE_PROTECT 19, ERROR_SHARING_VIOLATION 32,
    // ERROR_LOCK_VIOLATION 33, ERROR_HANDLE_DISK_FULL 39, ERROR_DISK_FULL 112,
    // ERROR_USER_MAPPED_FILE 1224, ERROR_DISK_QUOTA_EXCEEDED 1295, ERROR_FILE_NOT_FOUND 2.
    const std::pair<uint32_t, WriteError> win32Cases[] = {
        {0, WriteError::None},       {5, WriteError::Denied},  {19, WriteError::ReadOnly},
        {32, WriteError::Held},      {33, WriteError::Held},   {39, WriteError::DiskFull},
        {112, WriteError::DiskFull}, {1224, WriteError::Held}, {1295, WriteError::DiskFull},
        {2, WriteError::Other},
    };
    for (const auto& [code, reason] : win32Cases) {
        EXPECT_EQ(writeErrorOfWin32(code), reason) << code;
    }
}

// A folder that cannot be created says why, like a write.
TEST(Files, AFolderThatCannotBeCreatedSaysWhy) {
    const auto folder = freshScratchFolder("files-no-folder");
    ASSERT_TRUE(replaceFileAtomically(folder / "plain", "a file, not a folder"));
    const WriteResult result = createParentFolders(folder / "plain" / "below" / "file.txt");
    EXPECT_FALSE(result);
    EXPECT_NE(result.error, WriteError::None);
    EXPECT_TRUE(createParentFolders(folder / "new" / "file.txt"));
}

TEST(Files, TemporaryFileNamesAreRecognisedByTheirWholePattern) {
    const std::pair<const char*, std::optional<uint32_t>> cases[] = {
        {"progress.json.tmp4242.0", 4242u},
        {"KarvonaNativeMap.ini.tmp7.15", 7u},
        {"progress-2027-01-04.json.tmp12.3", 12u},
        {"a.tmp.json.tmp9.1", 9u},
        {"progress.json.tmp4242.", std::nullopt},
        {"progress.json.tmp.0", std::nullopt},
        {"progress.json.tmpx.0", std::nullopt},
        {".tmp1.2", std::nullopt},
        {"progress.json.tmp99999999999.1", std::nullopt},
        {"progress.json", std::nullopt},
        {"notes.tmp", std::nullopt},
        {"progress.json.bad-20270104-101010", std::nullopt},
    };
    for (const auto& [name, process] : cases) {
        EXPECT_EQ(temporaryFileProcess(name), process) << name;
    }
}

// A save cut short between writing and renaming its temporary file (a crash, a power cut)
// leaves a whole copy of the file beside it; the next start clears those of other processes.
TEST(Files, StaleTemporaryFilesOfOtherProcessesAreRemoved) {
    const auto folder = freshScratchFolder("files-stale");
    const std::string own = std::to_string(currentProcessId());
    const std::string other = std::to_string(currentProcessId() + 1);
    const std::string stale[] = {"progress.json.tmp" + other + ".0",
                                 "KarvonaNativeMap.ini.tmp" + other + ".3"};
    const std::string kept[] = {"progress.json", "progress.json.tmp" + own + ".1",
                                "progress.json.bad-20270104-101010", "notes.tmp", "readme.txt"};
    for (const std::string& name : stale) {
        ASSERT_TRUE(replaceFileAtomically(folder / name, "{}"));
    }
    for (const std::string& name : kept) {
        ASSERT_TRUE(replaceFileAtomically(folder / name, "{}"));
    }
    // A folder of that pattern and a file in a folder below are not ours to remove.
    const auto below = folder / ("backups.tmp" + other + ".0") / ("x.json.tmp" + other + ".0");
    ASSERT_TRUE(createParentFolders(below));
    ASSERT_TRUE(replaceFileAtomically(below, "{}"));

    EXPECT_EQ(removeStaleTemporaries(folder), 2u);
    std::vector<std::string> left;
    for (const auto& entry : listFolder(folder)) {
        left.push_back(entry.filename().string());
    }
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    expected.push_back(below.parent_path().filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(isRegularFile(below));
    EXPECT_EQ(removeStaleTemporaries(folder / "missing"), 0u);
}

}  // namespace
}  // namespace kmap::platform
