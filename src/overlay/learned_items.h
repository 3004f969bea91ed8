#pragma once
// Pairs of (game id, marker key) learnt at run time by matching a find to a marker by position,
// kept in learned_items.txt in the plug-in folder so the next find of the id needs no position.
//
// File: lines that are empty or start with "#" are skipped; every other line is the id (8
// hexadecimal digits) and the marker key, separated by white space. The first pair of an id wins.
// The writer only appends, one "%08X key\n" line per pair, after two comment lines when it
// creates the file.
//
// Backups: before the first append of a day the file is copied to the backups folder
// ("learned_items-YYYY-MM-DD.txt", DailyBackups). A file that is missing or cannot be read at
// load is replaced by the newest backup that can be read. A file that reads is always taken as
// it is, whatever its lines hold: the user may delete lines, and appends never spoil the lines
// before them, so no content is a sign of damage.
//
// Used on the overlay thread only.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "data/daily_backups.h"
#include "platform/clock.h"

namespace kmap {

class LearnedItems {
public:
    // Remembers the path (its backups go to the "backups" folder beside it; backups().enabled is
    // left as the caller set it), clears the pairs and reads the file. A file that is missing or
    // cannot be read leaves none, unless a backup can be read: then its pairs are taken, the file
    // there is set aside, the backup's bytes are written in its place, restoredFrom tells the day
    // and one line is logged.
    void load(const std::filesystem::path& path);

    // Clears the pairs and reads them from the text; the path is left as it was.
    void parse(std::string_view text);

    // The marker key learnt for the id, or null.
    const std::string* find(uint32_t id) const;

    // False when markerKey is empty or the id already has a pair. Otherwise keeps the pair,
    // appends it to the file when a path is set (a failed write does not change the result) and
    // returns true.
    bool learn(uint32_t id, std::string_view markerKey);

    size_t size() const { return pairs_.size(); }

    // The daily copies (see DailyBackups); none before load.
    DailyBackups& backups() { return backups_; }
    // The day of the backup the last load restored, if it restored one.
    std::optional<platform::CalendarDate> restoredFrom() const { return restoredFrom_; }

private:
    void restore();

    std::filesystem::path path_;
    DailyBackups backups_;
    std::optional<platform::CalendarDate> restoredFrom_;
    std::unordered_map<uint32_t, std::string> pairs_;
};

}  // namespace kmap
