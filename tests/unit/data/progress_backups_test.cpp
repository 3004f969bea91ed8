// Daily backups of progress.json and the restore of a lost or damaged one at start. Every date
// is the test's own: the store's clock is replaced.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/daily_backups.h"
#include "data/marker_store.h"
#include "data/progress_store.h"
#include "marker_test_support.h"
#include "platform/files.h"

namespace kmap {
namespace {

using platform::CalendarDate;
using testing::addDays;
using testing::LogCapture;
using testing::readFile;
using testing::ScratchFolder;
using testing::setReadOnly;
using testing::writeFile;

constexpr CalendarDate kDay0{2024, 12, 20};

CalendarDate day(int n) {
    return addDays(kDay0, n);
}

std::string progressText(const KeySet& keys) {
    ProgressStore store;
    store.collected = keys;
    return store.serialize();
}

// A progress file in a scratch folder with its backups beside it, on a clock the test sets.
struct BackedUpProgress {
    ScratchFolder folder;
    std::filesystem::path path = folder / "progress.json";
    std::filesystem::path backupFolder = folder / "backups";
    CalendarDate today = day(0);
    ProgressStore store;

    BackedUpProgress() { useBackups(store); }

    void useBackups(ProgressStore& other) {
        other.backups.folder = backupFolder;
        other.backups.stem = "progress";
        other.backups.extension = ".json";
        other.backups.today = [this] { return today; };
    }

    std::filesystem::path backup(int n) const {
        return backupFolder / ("progress-" + dateText(day(n)) + ".json");
    }

    // Every file in the backups folder by name, with its content.
    std::map<std::string, std::string> backupFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : platform::listFolder(backupFolder)) {
            files[entry.filename().string()] = readFile(entry);
        }
        return files;
    }

    std::vector<std::filesystem::path> setAside() const { return testing::setAsideFiles(path); }
};

TEST(DailyBackups, OnlyNamesOfTheDailyFormAreBackups) {
    DailyBackups backups;
    backups.stem = "progress";
    backups.extension = ".json";
    EXPECT_EQ(backups.fileName({2024, 3, 9}), "progress-2024-03-09.json");
    struct Case {
        const char* name;
        std::optional<CalendarDate> date;
    };
    const Case cases[] = {
        {"progress-2024-03-09.json", CalendarDate{2024, 3, 9}},
        {"progress-2024-02-29.json", CalendarDate{2024, 2, 29}},
        {"progress-2023-02-29.json", std::nullopt},  // no such day
        {"progress-2024-13-01.json", std::nullopt},
        {"progress-2024-00-10.json", std::nullopt},
        {"progress-0000-01-01.json", std::nullopt},
        {"progress-24-03-09.json", std::nullopt},
        {"progress-2024-3-09.json", std::nullopt},
        {"progress-2024-03-09.json.tmp41.0", std::nullopt},  // a copy cut off mid-write
        {"progress-2024-03-09.JSON", std::nullopt},
        {"progress_2024-03-09.json", std::nullopt},
        {"progress-2024+03-09.json", std::nullopt},
        {"learned_items-2024-03-09.txt", std::nullopt},
        {"progress.json", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(backups.dateOf(c.name), c.date) << c.name;
    }
}

// Saves on a sequence of days, each adding one key: which backups exist afterwards, and what
// each holds. State -1 is the file as it was before the first save, state i the file after
// save i.
TEST(ProgressBackups, TheFirstSaveOfADayCopiesTheFileAsItWas) {
    struct Case {
        const char* name;
        bool fileBefore;                    // a progress.json exists before the first save
        std::map<int, std::string> before;  // backups present at the start, by day
        std::vector<int> saveDays;
        std::map<int, int> expected;  // day -> state it holds; or -2: as it was before
        bool paused = false;          // "Backups paused" logged once
    };
    std::vector<int> fifteenDays;
    std::map<int, int> lastFourteen;
    for (int d = 1; d <= 15; ++d) {
        fifteenDays.push_back(d);
        if (d >= 2) {
            lastFourteen[d] = d - 2;
        }
    }
    const Case cases[] = {
        {"the second save of a day copies nothing", true, {}, {1, 1, 1}, {{1, -1}}},
        {"each day's first save", true, {}, {1, 1, 2, 3, 3, 5}, {{1, -1}, {2, 1}, {3, 2}, {5, 4}}},
        {"fifteen days keep the fourteen newest", true, {}, fifteenDays, lastFourteen},
        {"a first-ever start has nothing to copy that day", false, {}, {1, 1, 2}, {{2, 1}}},
        {"today's backup of an earlier run is kept",
         true,
         {{1, "earlier"}},
         {1, 2},
         {{1, -2}, {2, 0}}},
        {"a clock set back a day replaces no newer backup",
         true,
         {{10, "newer"}, {8, "older"}},
         {9, 9, 11},
         {{8, -2}, {10, -2}, {11, 1}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackedUpProgress progress;
        LogCapture log;
        std::vector<std::string> states;
        KeySet keys = {"gs:start"};
        const std::string initial = progressText(keys);
        if (c.fileBefore) {
            writeFile(progress.path, initial);
        }
        for (const auto& [d, text] : c.before) {
            writeFile(progress.backup(d), text);
        }
        for (size_t i = 0; i < c.saveDays.size(); ++i) {
            progress.today = day(c.saveDays[i]);
            keys.insert("mg:" + std::to_string(i));
            progress.store.collected = keys;
            ASSERT_TRUE(progress.store.save(progress.path));
            states.push_back(progress.store.serialize());
        }
        std::map<std::string, std::string> expected;
        for (const auto& [d, state] : c.expected) {
            expected[progress.backup(d).filename().string()] = state == -2   ? c.before.at(d)
                                                               : state == -1 ? initial
                                                                             : states.at(state);
        }
        EXPECT_EQ(progress.backupFiles(), expected);
        EXPECT_EQ(readFile(progress.path), states.back());
        std::vector<std::string> expectedLog;
        if (c.paused) {
            expectedLog.push_back("Backups paused: " + progress.backup(10).string() +
                                  " is dated after today");
        }
        EXPECT_EQ(log.messages(), expectedLog);
    }
}

TEST(ProgressBackups, OnlyProgressBackupsArePrunedAndNoneAreMadeWhenOff) {
    BackedUpProgress progress;
    writeFile(progress.path, progressText({"gs:1"}));
    const std::map<std::string, std::string> others = {
        {"learned_items-2000-01-01.txt", "00000001 gs:1\n"},
        {"notes.txt", "mine"},
        {"progress-2000-01-01.json.tmp7.0", "{\"coll"},
    };
    for (const auto& [name, text] : others) {
        writeFile(progress.backupFolder / name, text);
    }
    for (int d = 1; d <= 20; ++d) {
        progress.today = day(d);
        progress.store.collected.insert("gs:" + std::to_string(d + 1));
        ASSERT_TRUE(progress.store.save(progress.path));
    }
    const auto files = progress.backupFiles();
    EXPECT_EQ(files.size(), DailyBackups::kKept + others.size());
    for (const auto& [name, text] : others) {
        EXPECT_EQ(files.count(name), 1u) << name;
    }
    EXPECT_EQ(files.count(progress.backup(7).filename().string()), 1u);
    EXPECT_EQ(files.count(progress.backup(6).filename().string()), 0u);

    BackedUpProgress off;
    off.store.backups.enabled = false;
    writeFile(off.path, progressText({"gs:1"}));
    off.today = day(1);
    ASSERT_TRUE(off.store.save(off.path));
    off.today = day(2);
    ASSERT_TRUE(off.store.save(off.path));
    EXPECT_FALSE(std::filesystem::exists(off.backupFolder));
}

// A backups folder that cannot be made (a file of that name is in the way) never stops the
// save: the day's copy (the file as the day began) is kept in memory, told once, and written
// by a later try once the folder can be made.
TEST(ProgressBackups, ABackupThatCannotBeWrittenIsKeptAndWrittenLater) {
    BackedUpProgress progress;
    double now = 10.0;
    progress.store.backups.copySave.clock = [&now] { return now; };
    writeFile(progress.backupFolder, "not a folder");
    const std::string dayBegan = progressText({"gs:1"});
    writeFile(progress.path, dayBegan);
    LogCapture log;
    progress.today = day(1);
    for (const char* key : {"gs:2", "gs:3"}) {
        progress.store.collected.insert(key);
        ASSERT_TRUE(progress.store.save(progress.path));
        EXPECT_EQ(readFile(progress.path), progress.store.serialize());
    }
    const std::string failed = "Not saved: " + progress.backup(1).string() +
                               " (could not be written); the change is kept and saved again "
                               "when the file can be written";
    EXPECT_EQ(log.messages(), std::vector<std::string>{failed});
    EXPECT_EQ(readFile(progress.backupFolder), "not a folder");
    PendingSave& copy = progress.store.backups.copySave;
    EXPECT_TRUE(copy.owed());
    ASSERT_TRUE(copy.takeNotice());

    std::filesystem::remove(progress.backupFolder);
    now += 1.0;
    copy.retryIfDue();
    EXPECT_FALSE(copy.owed());
    EXPECT_EQ(readFile(progress.backup(1)), dayBegan);
    EXPECT_TRUE(log.contains("Saved again: " + progress.backup(1).string()));
}

// What the start finds, which backups there are, and what it ends with. A backup is "bad" when
// it gives no list of collected markers.
TEST(ProgressBackups, AFileThatGivesNoListIsRestoredFromTheNewestUsableBackup) {
    const std::string older = progressText({"gs:1"});
    const std::string newer = progressText({"gs:1", "gs:2"});
    const std::string cut = "{\"collected\":[\"gs:1\",\"gs:2\",\"gs";
    struct Case {
        const char* name;
        std::optional<std::string> file;  // nothing: no progress.json
        std::map<int, std::string> backups;
        std::optional<int> restoredDay;
        KeySet expected;          // the set afterwards ("stale": the one held before)
        const char* reason = "";  // of the log line
        bool enabled = true;
    };
    const Case cases[] = {
        {"first-ever start", std::nullopt, {}, std::nullopt, {"stale"}},
        {"missing", std::nullopt, {{-2, older}, {-1, newer}}, -1, {"gs:1", "gs:2"}, "was missing"},
        {"cut off", cut, {{-2, older}, {-1, newer}}, -1, {"gs:1", "gs:2"}, "could not be read"},
        {"empty file", "", {{-1, older}}, -1, {"gs:1"}, "could not be read"},
        {"damaged newest backup skipped",
         cut,
         {{-3, older}, {-1, cut}},
         -3,
         {"gs:1"},
         "could not be read"},
        {"a backup of another form skipped",
         cut,
         {{-3, older}, {-1, "[\"gs:9\"]"}},
         -3,
         {"gs:1"},
         "could not be read"},
        {"no collected array",
         "{\"other\":[\"gs:7\"]}",
         {{-1, older}},
         -1,
         {"gs:1"},
         "holds no list of collected markers"},
        {"root of another kind",
         "[\"gs:7\"]",
         {{-1, older}},
         -1,
         {"gs:1"},
         "holds no list of collected markers"},
        {"no usable backup", cut, {{-1, cut}, {-2, "{}"}}, std::nullopt, {"stale"}},
        {"an empty list loads", "{\"collected\":[]}", {{-1, newer}}, std::nullopt, {}},
        {"a list with more beside it loads",
         "{\"collected\":[\"gs:5\",7],\"v\":1}",
         {{-1, newer}},
         std::nullopt,
         {"gs:5"}},
        {"backups off", cut, {{-1, newer}}, std::nullopt, {"stale"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackedUpProgress progress;
        progress.store.backups.enabled = c.enabled;
        if (c.file) {
            writeFile(progress.path, *c.file);
        }
        for (const auto& [d, text] : c.backups) {
            writeFile(progress.backup(d), text);
        }
        const auto backupsBefore = progress.backupFiles();
        progress.store.collected = {"stale"};
        LogCapture log;
        const bool loaded = progress.store.loadOrRestore(progress.path);
        EXPECT_EQ(progress.store.collected, c.expected);
        EXPECT_EQ(progress.store.restoredFrom,
                  c.restoredDay ? std::optional(day(*c.restoredDay)) : std::nullopt);
        EXPECT_EQ(progress.backupFiles(), backupsBefore);  // a restore only reads them
        if (!c.restoredDay) {
            EXPECT_TRUE(log.messages().empty());
            EXPECT_EQ(progress.setAside().size(), 0u);
            continue;
        }
        EXPECT_TRUE(loaded);
        // The restored set is the file now; the file that gave nothing is kept beside it.
        ProgressStore written;
        ASSERT_TRUE(written.parse(readFile(progress.path)));
        EXPECT_EQ(written.collected, c.expected);
        const auto aside = progress.setAside();
        std::string line = std::string("Progress file ") + c.reason + "; restored the backup of " +
                           dateText(day(*c.restoredDay));
        if (c.file) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(readFile(aside[0]), *c.file);
            line += " and kept the file as " + aside[0].string();
        } else {
            EXPECT_EQ(aside.size(), 0u);
        }
        EXPECT_EQ(log.messages(), std::vector<std::string>{line});

        // The next start finds a file that loads: nothing more happens.
        ProgressStore next;
        progress.useBackups(next);
        EXPECT_TRUE(next.loadOrRestore(progress.path));
        EXPECT_FALSE(next.restoredFrom);
        EXPECT_EQ(next.collected, c.expected);
        EXPECT_EQ(log.messages().size(), 1u);
    }
}

// A damaged file the user made read-only stays as it is: the backup's keys are used for the
// run, and the saves refuse the file as ever.
TEST(ProgressBackups, ARestoreLeavesAReadOnlyFileAsItIs) {
    BackedUpProgress progress;
    const std::string cut = "{\"collected\":[\"gs:1\"";
    writeFile(progress.path, cut);
    setReadOnly(progress.path, true);
    writeFile(progress.backup(-1), progressText({"gs:1", "gs:2"}));
    LogCapture log;
    EXPECT_TRUE(progress.store.loadOrRestore(progress.path));
    EXPECT_EQ(progress.store.collected, (KeySet{"gs:1", "gs:2"}));
    EXPECT_EQ(progress.store.restoredFrom, day(-1));
    EXPECT_EQ(readFile(progress.path), cut);
    EXPECT_TRUE(progress.setAside().empty());
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"Progress file could not be read; restored "
                                       "the backup of " +
                                       dateText(day(-1)) + ", the file stays as it is"});
    EXPECT_FALSE(progress.store.save(progress.path));
    EXPECT_EQ(readFile(progress.path), cut);
    setReadOnly(progress.path, false);
}

}  // namespace
}  // namespace kmap
