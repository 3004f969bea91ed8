#pragma once
// The user's collected markers: a set of marker keys held in memory and in "progress.json"
// ({"collected":["gs:12","mg:-5",...]} on one line). The overlay thread owns the store; the
// file write happens under saveMutex so two writes never interleave.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "data/marker_database.h"

namespace kmap {

struct ProgressStore {
    KeySet collected;
    std::filesystem::path path;  // the data folder's "progress.json", set by MarkerStore::loadAll
    std::mutex saveMutex;

    // Reads the file. True when it was read and parsed: the set is then replaced by its keys
    // (an object without a "collected" array, or a root of another kind, gives an empty set).
    // False, set unchanged, when the file cannot be opened or parsed. A file that exists but
    // cannot be read or parsed is remembered, and so is one that parsed but holds something a
    // save would drop (another root, a "collected" that is not a list of texts, other
    // members): the next save sets it aside first.
    bool load(const std::filesystem::path& file);

    // Replaces the file atomically with the whole set (a crash mid-write leaves the old file).
    // Before the first write over a file that load remembered, that file is renamed to
    // "<name>.bad-YYYYMMDD-HHMMSS" (UTC) and one line is logged; when that rename fails nothing
    // is written. A read-only file is neither set aside nor written: false and one log line.
    // True when the file now holds the set.
    bool save(const std::filesystem::path& file);

    bool isCollected(const std::string& key) const { return collected.count(key) != 0; }

    // The parser behind load: true when the text holds one JSON value. Elements of "collected"
    // that are not strings are skipped; duplicates collapse.
    bool parse(std::string_view text);

    // The file's bytes: {"collected":[ then the quoted keys joined by commas, then ]}.
    std::string serialize() const;

private:
    // parse, also telling whether a save would write back everything the text held.
    bool parseKeepingShape(std::string_view text, bool& whole);

    std::filesystem::path setAside_;  // the file the next save sets aside first, if any
    bool setAsideParsed_ = false;     // it parsed, but in another form
};

}  // namespace kmap
