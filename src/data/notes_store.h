#pragma once
// The player's own notes on markers: one text per marker key, held in memory and in
// "notes.json" ({"notes":{"mg:410007":"needs the boat",...}}, keys in sorted order). A note is
// never dropped for a marker the data no longer holds: the data files change, the notes stay.
// Written whole and atomically with daily backups and the restore at start, as progress is.
// Overlay thread only.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "data/daily_backups.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace kmap {

// The most characters (Unicode code points) a note holds.
inline constexpr size_t kNoteCharacterLimit = 200;

struct NotesStore {
    std::map<std::string, std::string> notes;  // marker key -> UTF-8 text, never empty
    std::filesystem::path path;                // the data folder's "notes.json"
    // Daily copies ("notes-YYYY-MM-DD.json") in the backups folder beside the file.
    DailyBackups backups;
    // The day of the backup that loadOrRestore took, when it restored one.
    std::optional<platform::CalendarDate> restoredFrom;

    // Reads the file: true when it parsed (the notes are then replaced by its "notes" object's
    // text members). False, notes unchanged, when it cannot be opened or parsed; a file that
    // exists but cannot be used is remembered and set aside by the next save.
    bool load(const std::filesystem::path& file);

    // load, and when that gives no notes object (missing, unreadable, damaged, another shape)
    // while a backup holds one, the newest such backup instead: it is put in the file's place
    // (the file there set aside, see putBackInPlace), restoredFrom is set and one line logged.
    bool loadOrRestore(const std::filesystem::path& file);

    // Replaces the file atomically with every note; a file load remembered is first renamed to
    // "<name>.bad-YYYYMMDD-HHMMSS" ("Notes file could not be read; kept it as <path>"). The
    // first save of a day first copies the file to the day's backup. A read-only file is left
    // alone (ReadOnly). Success when the file now holds the notes; logs no failure (the save
    // policy, MarkerStore::notesSave, tells the player).
    platform::WriteResult save(const std::filesystem::path& file);

    // The note of a marker key, or nullptr.
    const std::string* find(const std::string& key) const;
    // Sets a key's note; an empty text removes it. True when that changed anything.
    bool set(const std::string& key, std::string_view text);

    // The parser behind load: true when the text holds one JSON value.
    bool parse(std::string_view text);
    std::string serialize() const;
    // Whether the text is a notes file: a JSON object with a "notes" object.
    static bool holdsNotes(std::string_view text);

private:
    bool parseKeepingShape(std::string_view text, bool& holds);

    std::filesystem::path setAside_;  // the file the next save sets aside first, if any
};

}  // namespace kmap
