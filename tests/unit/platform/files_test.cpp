#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/clock.h"

namespace kmap::platform {
namespace {

std::filesystem::path freshFolder(const char* name) {
    // A folder of this run alone: several test programs may run at once on one machine.
    static const std::string run = std::to_string(std::random_device{}());
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kmap-tests-" + run) / name;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    return folder;
}

TEST(Files, ReplaceReadAppendRoundTrip) {
    const auto folder = freshFolder("files-roundtrip");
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
    const auto folder = freshFolder("files-missing");
    EXPECT_FALSE(replaceFileAtomically(folder / "nope" / "x.txt", "x"));
    EXPECT_TRUE(listFolder(folder).empty());
}

TEST(Files, ListFolderIsSortedAndEmptyForMissing) {
    const auto folder = freshFolder("files-list");
    ASSERT_TRUE(replaceFileAtomically(folder / "b.txt", "b"));
    ASSERT_TRUE(replaceFileAtomically(folder / "a.txt", "a"));
    const auto entries = listFolder(folder);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].filename(), "a.txt");
    EXPECT_TRUE(listFolder(folder / "missing").empty());
}

TEST(Clock, TicksAdvanceWithSleep) {
    const uint64_t before = tickCount64();
    const double start = steadySeconds();
    sleepMilliseconds(50);
    EXPECT_GE(tickCount64() - before, 30u);
    EXPECT_GT(steadySeconds() - start, 0.03);
    // The same clock: under Wine the 32-bit count is the one the wine server updates, which
    // lags behind on a busy machine, so only a gross difference (another clock) fails.
    const uint32_t apart = static_cast<uint32_t>(tickCount64()) - tickCount32();
    EXPECT_TRUE(apart < 1000u || apart > 0xFFFFFFFFu - 1000u) << apart;
}

}  // namespace
}  // namespace kmap::platform
