// A process killed at any moment while it saves progress must leave either the old or the new
// complete file behind, never a truncated or mixed one; and every daily backup it has made is a
// complete file too.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "data/daily_backups.h"
#include "data/progress_store.h"
#include "marker_test_support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kmap {
namespace {

// Two sets a saving loop alternates between; large enough that a write is not one syscall's
// worth of bytes.
KeySet keysUpTo(int count) {
    KeySet keys;
    for (int i = 0; i < count; ++i) {
        keys.insert((i % 2 == 0 ? "gs:" : "mg:") + std::to_string(100000 + i * 7));
    }
    return keys;
}

// The old and the new content of every round. With a backups folder, every save is the first
// of a new day, so every save also copies the file to a backup and removes the oldest.
struct TwoSets {
    ProgressStore small;
    ProgressStore large;
    std::string smallText;
    std::string largeText;
    platform::CalendarDate day{2000, 1, 1};

    explicit TwoSets(const std::filesystem::path& backupFolder = {}) {
        small.collected = keysUpTo(400);
        large.collected = keysUpTo(1200);
        smallText = small.serialize();
        largeText = large.serialize();
        for (ProgressStore* store : {&small, &large}) {
            store->backups.folder = backupFolder;
            store->backups.stem = "progress";
            store->backups.extension = ".json";
            store->backups.today = [this] {
                day = testing::addDays(day, 1);
                return day;
            };
        }
        // A day after those of the backups an earlier process left.
        const std::vector<DailyBackup> present = small.backups.list();
        if (!present.empty()) {
            day = present.front().date;
        }
    }
};

std::filesystem::path backupFolderOf(const std::filesystem::path& path) {
    return path.parent_path() / "backups";
}

// Every backup present holds one of the two sets whole; returns how many there are.
size_t expectCompleteBackups(const std::filesystem::path& path, const TwoSets& sets, int round) {
    const TwoSets reader(backupFolderOf(path));
    const std::vector<DailyBackup> present = reader.small.backups.list();
    for (const DailyBackup& backup : present) {
        const std::string text = testing::readFile(backup.file);
        EXPECT_TRUE(text == sets.smallText || text == sets.largeText)
            << "round " << round << ": " << backup.file.string() << " has " << text.size()
            << " bytes";
    }
    // The newest is written before the oldest is removed, so a kill can leave one more.
    EXPECT_LE(present.size(), DailyBackups::kKept + 1) << "round " << round;
    return present.size();
}

// Alternates between the two sets for ever; tells the parent once the first save is done.
template <typename Ready>
[[noreturn]] void saveForever(const std::filesystem::path& path, Ready ready) {
    TwoSets sets(backupFolderOf(path));
    ProgressStore& small = sets.small;
    ProgressStore& large = sets.large;
    (void)small.save(path);
    ready();
    for (;;) {
        (void)large.save(path);
        (void)small.save(path);
    }
}

// How long one save of each set takes here (disks and sanitizers differ a lot), so the kills
// can be spread over a few of them.
std::chrono::microseconds saveCycle(const std::filesystem::path& path) {
    TwoSets sets(backupFolderOf(path));
    ProgressStore& small = sets.small;
    ProgressStore& large = sets.large;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) {
        (void)large.save(path);
        (void)small.save(path);
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start) /
           4;
}

#if !defined(_WIN32)

TEST(ProgressCrash, AKilledSaveLeavesTheOldOrTheNewFile) {
    testing::ScratchFolder folder;
    const auto path = folder / "progress.json";
    TwoSets sets;
    ProgressStore& small = sets.small;
    const std::string& smallText = sets.smallText;
    const std::string& largeText = sets.largeText;
    const auto cycle = saveCycle(path);
    ASSERT_TRUE(small.save(path));

    std::mt19937 random(20261220);
    std::uniform_int_distribution<int64_t> delayMicros(0, 3 * cycle.count() + 100);
    constexpr int kRounds = 300;
    int sawLarge = 0;
    size_t sawBackups = 0;
    for (int round = 0; round < kRounds; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            saveForever(path, [&] {
                const char byte = 1;
                (void)!::write(ready[1], &byte, 1);
            });
        }
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started && WIFSIGNALED(status)) << "round " << round;

        const std::string now = testing::readFile(path);
        ASSERT_TRUE(now == smallText || now == largeText)
            << "round " << round << ": " << now.size() << " bytes";
        sawLarge += now == largeText ? 1 : 0;
        sawBackups += expectCompleteBackups(path, sets, round);
    }
    // The child got to save at all, and to make backups (else the test shows nothing).
    EXPECT_GT(sawLarge, 0);
    EXPECT_GT(sawBackups, 0u);
    ProgressStore back;
    ASSERT_TRUE(back.load(path));
    EXPECT_TRUE(back.collected == small.collected || back.collected == sets.large.collected);
}

#else

// The child: the same test program started with a filter that runs only this test, told the
// file and a ready event through its environment.
TEST(ProgressCrashChild, SavesUntilKilled) {
    wchar_t path[1024];
    wchar_t ready[128];
    if (GetEnvironmentVariableW(L"KMAP_PROGRESS_CRASH_FILE", path, 1024) == 0 ||
        GetEnvironmentVariableW(L"KMAP_PROGRESS_CRASH_READY", ready, 128) == 0) {
        GTEST_SKIP() << "runs only as the child of ProgressCrash";
    }
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, ready);
    saveForever(path, [&] { SetEvent(event); });
}

TEST(ProgressCrash, AKilledSaveLeavesTheOldOrTheNewFile) {
    testing::ScratchFolder folder;
    const auto path = folder / "progress.json";
    TwoSets sets;
    ProgressStore& small = sets.small;
    const std::string& smallText = sets.smallText;
    const std::string& largeText = sets.largeText;
    const auto cycle = saveCycle(path);
    ASSERT_TRUE(small.save(path));

    wchar_t self[1024];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, 1024), 0u);
    const std::wstring readyName = L"kmap-progress-crash-" + std::to_wstring(GetCurrentProcessId());
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, readyName.c_str());
    ASSERT_NE(ready, nullptr);
    SetEnvironmentVariableW(L"KMAP_PROGRESS_CRASH_FILE", path.c_str());
    SetEnvironmentVariableW(L"KMAP_PROGRESS_CRASH_READY", readyName.c_str());

    // Starting a process costs far more here than a fork, so fewer rounds.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int64_t> delayMillis(0, 3 * cycle.count() / 1000 + 2);
    constexpr int kRounds = 40;
    int sawLarge = 0;
    size_t sawBackups = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::wstring command =
            L"\"" + std::wstring(self) + L"\" --gtest_filter=ProgressCrashChild.SavesUntilKilled";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child{};
        // Under Wine a process start now and then fails right after a child was killed; a
        // start is not what this test is about, so it is tried again a few times.
        bool created = false;
        DWORD error = 0;
        for (int attempt = 0; attempt < 5 && !created; ++attempt) {
            created = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &startup, &child) != 0;
            if (!created) {
                error = GetLastError();
                std::fprintf(stderr, "round %d: CreateProcessW failed (error %lu), once more\n",
                             round, static_cast<unsigned long>(error));
                Sleep(200);
            }
        }
        ASSERT_TRUE(created) << "round " << round << ": CreateProcessW failed, error " << error;
        const bool started = WaitForSingleObject(ready, 20000) == WAIT_OBJECT_0;
        Sleep(static_cast<DWORD>(delayMillis(random)));
        TerminateProcess(child.hProcess, 9);
        WaitForSingleObject(child.hProcess, 20000);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        ASSERT_TRUE(started) << "round " << round << ": the child never saved";

        const std::string now = testing::readFile(path);
        ASSERT_TRUE(now == smallText || now == largeText)
            << "round " << round << ": " << now.size() << " bytes";
        sawLarge += now == largeText ? 1 : 0;
        sawBackups += expectCompleteBackups(path, sets, round);
    }
    SetEnvironmentVariableW(L"KMAP_PROGRESS_CRASH_FILE", nullptr);
    SetEnvironmentVariableW(L"KMAP_PROGRESS_CRASH_READY", nullptr);
    CloseHandle(ready);
    EXPECT_GT(sawLarge, 0);
    EXPECT_GT(sawBackups, 0u);
}

#endif

}  // namespace
}  // namespace kmap
