#pragma once
// Daily copies of a file the user keeps (progress, learnt pairs) in a backups folder, one per
// day of the local calendar, named "<stem>-YYYY-MM-DD<extension>"; the 14 newest are kept. The
// copy of a day is the file as it was just before that day's first change, so going back to a
// day gives the state the file had when that day began.
//
// Every decision takes its date from `today`, so tests pass their own. One instance per kept
// file, used by the thread that changes that file (callers that may race hold their own lock).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/pending_save.h"
#include "platform/clock.h"

namespace kmap {

// Whether a file's bytes are worth keeping or restoring: the kept file's own reader decides.
using BackupCheck = bool (*)(std::string_view bytes);

struct DailyBackup {
    platform::CalendarDate date;
    std::filesystem::path file;
};

struct UsableBackup {
    platform::CalendarDate date;
    std::filesystem::path file;
    std::string bytes;
};

class DailyBackups {
    std::filesystem::path owedFile_;  // the last day's copy to write (named in notices)
    std::string owedBytes_;           // what it is to hold, while copyOwed_
    bool copyOwed_ = false;

public:
    static constexpr size_t kKept = 14;

    std::filesystem::path folder;  // empty: no backups are made or used
    std::string stem;              // "progress"
    std::string extension;         // ".json"
    bool enabled = true;           // off: none are made or used
    std::function<platform::CalendarDate()> today = platform::localDate;

    bool active() const { return enabled && !folder.empty() && !stem.empty(); }

    // Points the backups at another kept file (another progress slot): the day's decision
    // starts afresh for its name, while a copy still owed for the earlier file keeps its own
    // path and is still written.
    void keepFor(const std::filesystem::path& newFolder, std::string newStem,
                 std::string newExtension);

    // The name of the day's backup: "<stem>-YYYY-MM-DD<extension>".
    std::string fileName(platform::CalendarDate date) const;
    // The day a name of exactly that form stands for; nothing for any other name.
    std::optional<platform::CalendarDate> dateOf(std::string_view fileName) const;

    // The backups in the folder, newest first. Empty when there are none or when not active.
    std::vector<DailyBackup> list() const;

    // Call before `file` is replaced or appended to. At the first call of a day, when today is
    // later than every backup present, the file as it is now becomes today's backup (written
    // atomically) if `check` accepts its bytes, and all but the kKept newest backups are
    // removed. Later calls that day do nothing, also when there was no file to copy. A backup
    // that cannot be written is kept in memory and owed to copySave, which tries it again and
    // tells the player (its first failure logs the "Not saved: " line of PendingSave). A backup
    // dated later than today (the clock was set back) stops the copy, so no day's backup is ever
    // replaced and the newest stays the newest: "Backups paused: <path> is dated after today".
    // Never fails the change itself.
    void beforeChange(const std::filesystem::path& file, BackupCheck check);

    // The newest backup that can be read and whose bytes `check` accepts, with its bytes; newer
    // ones that fail are skipped. Nothing when no backup is usable or when not active.
    std::optional<UsableBackup> newestUsable(BackupCheck check) const;

    // The save policy of the day's copy (see beforeChange): tried again at each later
    // beforeChange once its pause is over, and by the overlay's frame for progress.json.
    PendingSave copySave{owedFile_, [this] { return writeOwedCopy(); }};

private:
    // Writes the owed copy and removes the backups beyond the kKept newest.
    platform::WriteResult writeOwedCopy();

    std::optional<platform::CalendarDate> handledDay_;  // the day whose backup is settled
};

// "YYYY-MM-DD".
std::string dateText(platform::CalendarDate date);

// Puts a restored backup in the place of `file`, which gave nothing usable: a file still there
// is first set aside (setFileAside) unless it is read-only, which stays as the user made it;
// then `bytes` are written unless the file stayed. One line is logged:
// "<what> <reason>; restored the backup of YYYY-MM-DD[ and kept the file as <path>]" (or ", the
// file stays as it is"). False when the file stayed, so its first save must set it aside.
bool putBackInPlace(const std::filesystem::path& file, std::string_view bytes, const char* what,
                    const char* reason, platform::CalendarDate day);

}  // namespace kmap
