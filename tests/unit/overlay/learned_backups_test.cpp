// Daily backups of learned_items.txt and the restore of a lost or unreadable one. The dates are
// the test's own.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../data/marker_test_support.h"
#include "data/daily_backups.h"
#include "overlay/learned_items.h"
#include "platform/files.h"

namespace kmap {
namespace {

using platform::CalendarDate;
using testing::LogCapture;
using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

constexpr CalendarDate kDay0{2025, 2, 27};

CalendarDate day(int n) {
    return testing::addDays(kDay0, n);
}

constexpr std::string_view kHeader =
    "# Learnt by KarvonaNativeMap: game id of a collectible matched by position -> its map "
    "marker.\n"
    "# A wrong line can be deleted; the pair is learnt again at the next pickup of that item.\n";

struct LearnedFolder {
    ScratchFolder folder;
    std::filesystem::path path = folder / "learned_items.txt";
    CalendarDate today = day(0);
    LearnedItems learned;

    // Loads the file, with backups on the test's clock.
    void load(bool backups = true) {
        learned.backups().enabled = backups;
        learned.backups().today = [this] { return today; };
        learned.load(path);
    }
    std::filesystem::path backup(int n) const {
        return folder / "backups" / ("learned_items-" + dateText(day(n)) + ".txt");
    }
    std::map<std::string, std::string> backupFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : platform::listFolder(folder / "backups")) {
            files[entry.filename().string()] = readFile(entry);
        }
        return files;
    }
};

TEST(LearnedBackups, TheFirstAppendOfADayCopiesTheFileAsItWas) {
    LearnedFolder learnt;
    const std::string start = std::string(kHeader) + "00000001 gs:1\n";
    writeFile(learnt.path, start);
    learnt.today = day(1);
    learnt.load();
    ASSERT_TRUE(learnt.learned.learn(2, "gs:2"));
    ASSERT_TRUE(learnt.learned.learn(3, "gs:3"));
    learnt.today = day(2);
    ASSERT_TRUE(learnt.learned.learn(4, "gs:4"));
    const std::string dayTwo = start + "00000002 gs:2\n00000003 gs:3\n";
    EXPECT_EQ(readFile(learnt.path), dayTwo + "00000004 gs:4\n");
    EXPECT_EQ(learnt.backupFiles(),
              (std::map<std::string, std::string>{{learnt.backup(1).filename().string(), start},
                                                  {learnt.backup(2).filename().string(), dayTwo}}));

    LearnedFolder off;
    writeFile(off.path, start);
    off.load(false);
    ASSERT_TRUE(off.learned.learn(2, "gs:2"));
    EXPECT_FALSE(std::filesystem::exists(off.folder / "backups"));
}

// Appending never spoils the lines before, and the user may delete lines: so only a file that
// is gone or cannot be read at all is restored. What it holds never counts as damage.
TEST(LearnedBackups, OnlyAMissingOrUnreadableFileIsRestored) {
    const std::string older = std::string(kHeader) + "00000001 gs:1\n";
    const std::string newer = older + "00000002 gs:2\n";
    enum class File { Missing, Unreadable, HeaderOnly, Garbage };
    struct Case {
        const char* name;
        File file;
        std::map<int, std::string> backups;
        bool enabled;
        std::optional<int> restoredDay;
    };
    const Case cases[] = {
        {"missing", File::Missing, {{-3, older}, {-1, newer}}, true, -1},
        {"a folder in its place", File::Unreadable, {{-1, newer}}, true, -1},
        {"every pair deleted by hand", File::HeaderOnly, {{-1, newer}}, true, std::nullopt},
        {"bytes that hold no pair", File::Garbage, {{-1, newer}}, true, std::nullopt},
        {"missing without backups", File::Missing, {}, true, std::nullopt},
        {"missing with backups off", File::Missing, {{-1, newer}}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LearnedFolder learnt;
        const std::string garbage("\0\0\0\0\x01\xff", 6);
        switch (c.file) {
            case File::Missing:
                break;
            case File::Unreadable:
                std::filesystem::create_directories(learnt.path);
                break;
            case File::HeaderOnly:
                writeFile(learnt.path, kHeader);
                break;
            case File::Garbage:
                writeFile(learnt.path, garbage);
                break;
        }
        for (const auto& [d, text] : c.backups) {
            writeFile(learnt.backup(d), text);
        }
        LogCapture log;
        learnt.load(c.enabled);
        EXPECT_EQ(learnt.learned.restoredFrom(),
                  c.restoredDay ? std::optional(day(*c.restoredDay)) : std::nullopt);
        if (!c.restoredDay) {
            EXPECT_EQ(learnt.learned.size(), 0u);
            EXPECT_TRUE(log.messages().empty());
            continue;
        }
        ASSERT_NE(learnt.learned.find(2), nullptr);
        EXPECT_EQ(*learnt.learned.find(2), "gs:2");
        EXPECT_EQ(readFile(learnt.path), newer);
        ASSERT_EQ(log.messages().size(), 1u);
        const std::string restored = "; restored the backup of " + dateText(day(*c.restoredDay));
        if (c.file == File::Missing) {
            EXPECT_EQ(log.messages()[0], "Learnt pairs file was missing" + restored);
        } else {
            EXPECT_EQ(log.messages()[0].rfind("Learnt pairs file could not be read" + restored +
                                                  " and kept the file as " + learnt.path.string() +
                                                  ".bad-",
                                              0),
                      0u)
                << log.messages()[0];
        }
        // Learning goes on in the restored file.
        ASSERT_TRUE(learnt.learned.learn(9, "mg:9"));
        EXPECT_EQ(readFile(learnt.path), newer + "00000009 mg:9\n");
    }
}

}  // namespace
}  // namespace kmap
