#pragma once
// The user's collected markers: a set of marker keys held in memory and in "progress.json"
// ({"collected":["gs:12","mg:-5",...]} on one line). The overlay thread owns the store; the
// file write happens under saveMutex so two writes never interleave.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "data/daily_backups.h"
#include "data/marker_database.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace kmap {

struct ProgressStore {
    KeySet collected;
    std::filesystem::path path;  // the data folder's "progress.json", set by MarkerStore::loadAll
    std::mutex saveMutex;
    // Daily copies of the file, made by save; MarkerStore::loadAll points them at the
    // "backups" folder beside the file ("progress-YYYY-MM-DD.json").
    DailyBackups backups;
    // The day of the backup that loadOrRestore took, when it restored one.
    std::optional<platform::CalendarDate> restoredFrom;

    // Reads the file. True when it was read and parsed: the set is then replaced by its keys
    // (an object without a "collected" array, or a root of another kind, gives an empty set).
    // False, set unchanged, when the file cannot be opened or parsed. A file that exists but
    // cannot be read or parsed is remembered, and so is one that parsed but holds something a
    // save would drop (another root, a "collected" that is not a list of texts, other
    // members): the next save sets it aside first.
    bool load(const std::filesystem::path& file);

    // load, and when that gives no list of collected markers (the file is missing, cannot be
    // read or parsed, or holds no "collected" array) while a backup holds one, the newest such
    // backup instead: its keys become the set, the file there is set aside as load's would be
    // (a read-only one is left alone), the restored set is written in its place, restoredFrom
    // is set and one line is logged. A file that gives a list is never restored over. True
    // when the set came from the file or a backup.
    bool loadOrRestore(const std::filesystem::path& file);

    // Replaces the file atomically with the whole set (a crash mid-write leaves the old file).
    // Before the first write over a file that load remembered, that file is renamed to
    // "<name>.bad-YYYYMMDD-HHMMSS" (UTC) and one line is logged; when that rename fails nothing
    // is written (Other). A read-only file is neither
    // set aside nor written: ReadOnly. The first save of a day first copies the file as it was
    // to the day's backup (see DailyBackups::beforeChange; a backup that fails never fails the
    // save). Success when the file now holds the set, else why it does not; logs nothing of a
    // failure (the caller's PendingSave does).
    platform::WriteResult save(const std::filesystem::path& file);

    bool isCollected(const std::string& key) const { return collected.count(key) != 0; }

    // The parser behind load: true when the text holds one JSON value. Elements of "collected"
    // that are not strings are skipped; duplicates collapse.
    bool parse(std::string_view text);

    // The file's bytes: {"collected":[ then the quoted keys joined by commas, then ]}.
    std::string serialize() const;

    // Whether the text is a progress file that gives a list of collected markers: a JSON
    // object with a "collected" array (what a backup must hold to be taken).
    static bool holdsList(std::string_view text);

private:
    struct Shape {
        bool whole = false;  // a save writes back everything the text held
        bool list = false;   // the root is an object with a "collected" array
    };
    bool parseKeepingShape(std::string_view text, Shape& shape);

    std::filesystem::path setAside_;  // the file the next save sets aside first, if any
    bool setAsideParsed_ = false;     // it parsed, but in another form
    bool loadedList_ = false;         // the last load gave a list of collected markers
};

}  // namespace kmap
