#include "data/notes_store.h"

#include <system_error>

#include "core/log.h"
#include "data/json.h"
#include "data/saved_file.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kmap {

bool NotesStore::parse(std::string_view text) {
    bool holds = false;
    return parseKeepingShape(text, holds);
}

bool NotesStore::holdsNotes(std::string_view text) {
    NotesStore probe;
    bool holds = false;
    return probe.parseKeepingShape(text, holds) && holds;
}

bool NotesStore::parseKeepingShape(std::string_view text, bool& holds) {
    holds = false;
    JsonValue root;
    if (!parseJson(text, root)) {
        return false;
    }
    notes.clear();
    const JsonValue* members = root.kind == JsonKind::Object ? root.find("notes") : nullptr;
    holds = members != nullptr && members->kind == JsonKind::Object;
    if (holds) {
        for (const auto& [key, note] : members->members) {
            if (note.kind == JsonKind::String && !key.empty() && !note.text.empty()) {
                notes[key] = note.text;
            }
        }
    }
    return true;
}

std::string NotesStore::serialize() const {
    std::string out = "{\"notes\":{";
    bool first = true;
    for (const auto& [key, note] : notes) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += quoteJsonString(key);
        out += ':';
        out += quoteJsonString(note);
    }
    out += "}}";
    return out;
}

const std::string* NotesStore::find(const std::string& key) const {
    const auto found = notes.find(key);
    return found == notes.end() ? nullptr : &found->second;
}

bool NotesStore::set(const std::string& key, std::string_view text) {
    if (text.empty()) {
        return notes.erase(key) != 0;
    }
    std::string& note = notes[key];
    if (note == text) {
        return false;
    }
    note.assign(text);
    return true;
}

bool NotesStore::load(const std::filesystem::path& file) {
    std::error_code ec;
    const std::optional<std::string> text = platform::readWholeFile(file);
    bool holds = false;
    if (!text || !parseKeepingShape(*text, holds)) {
        if (std::filesystem::exists(file, ec)) {
            setAside_ = file;
        }
        return false;
    }
    // A file of another shape would be replaced by the next save: kept aside first.
    if (holds) {
        setAside_.clear();
    } else {
        setAside_ = file;
    }
    return true;
}

bool NotesStore::loadOrRestore(const std::filesystem::path& file) {
    restoredFrom.reset();
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    const bool loaded = load(file);
    if (loaded && setAside_.empty()) {
        return true;
    }
    std::optional<UsableBackup> backup = backups.newestUsable(&NotesStore::holdsNotes);
    if (!backup) {
        return loaded;
    }
    (void)parse(backup->bytes);
    restoredFrom = backup->date;
    const char* reason = !existed ? "was missing" : loaded ? "holds no notes" : "could not be read";
    if (putBackInPlace(file, serialize(), "Notes file", reason, backup->date)) {
        setAside_.clear();
    } else {
        setAside_ = file;
    }
    return true;
}

platform::WriteResult NotesStore::save(const std::filesystem::path& file) {
    if (platform::isReadOnlyFile(file)) {
        return {platform::WriteError::ReadOnly};
    }
    std::error_code ec;
    if (!setAside_.empty() && setAside_ == file) {
        if (std::filesystem::exists(file, ec)) {
            const std::filesystem::path aside = setFileAside(file);
            if (aside.empty()) {
                return {platform::WriteError::Other};
            }
            logMessage("Notes file could not be read; kept it as %s",
                       toNarrow(aside.u16string()).c_str());
        }
        setAside_.clear();
    }
    backups.beforeChange(file, &NotesStore::holdsNotes);
    return saveWholeFile(file, serialize());
}

}  // namespace kmap
