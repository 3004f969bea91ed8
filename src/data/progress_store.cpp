#include "data/progress_store.h"

#include <system_error>

#include "core/log.h"
#include "data/json.h"
#include "data/saved_file.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kmap {

namespace {

bool pathExists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

}  // namespace

bool ProgressStore::parse(std::string_view text) {
    Shape shape;
    return parseKeepingShape(text, shape);
}

bool ProgressStore::holdsList(std::string_view text) {
    ProgressStore probe;
    Shape shape;
    return probe.parseKeepingShape(text, shape) && shape.list;
}

bool ProgressStore::parseKeepingShape(std::string_view text, Shape& shape) {
    JsonValue root;
    shape = Shape{};
    if (!parseJson(text, root)) {
        return false;
    }
    collected.clear();
    // Whole: a save writes back all the file held. Anything else (another root, a "collected"
    // that is no list of texts, members beside it) would be lost by the next save.
    bool whole = root.kind == JsonKind::Object;
    for (const auto& [name, member] : root.members) {
        whole = whole && name == "collected" && member.kind == JsonKind::Array;
    }
    const JsonValue* keys = root.kind == JsonKind::Object ? root.find("collected") : nullptr;
    shape.list = keys != nullptr && keys->kind == JsonKind::Array;
    if (shape.list) {
        for (const JsonValue& item : keys->items) {
            if (item.kind == JsonKind::String) {
                collected.insert(item.text);
            } else {
                whole = false;
            }
        }
    }
    shape.whole = whole;
    return true;
}

std::string ProgressStore::serialize() const {
    static constexpr std::string_view kOpen = "{\"collected\":[";
    static constexpr std::string_view kClose = "]}";
    std::string out;
    size_t size = kOpen.size() + kClose.size();
    for (const std::string& key : collected) {
        size += key.size() + 3;
    }
    out.reserve(size);
    out += kOpen;
    bool first = true;
    for (const std::string& key : collected) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += quoteJsonString(key);
    }
    out += kClose;
    return out;
}

bool ProgressStore::load(const std::filesystem::path& file) {
    loadedList_ = false;
    const std::optional<std::string> text = platform::readWholeFile(file);
    if (!text) {
        if (pathExists(file)) {
            setAside_ = file;
            setAsideParsed_ = false;
        }
        return false;
    }
    Shape shape;
    if (!parseKeepingShape(*text, shape)) {
        setAside_ = file;
        setAsideParsed_ = false;
        return false;
    }
    loadedList_ = shape.list;
    setAside_.clear();
    if (!shape.whole) {
        setAside_ = file;
        setAsideParsed_ = true;
    }
    return true;
}

bool ProgressStore::loadOrRestore(const std::filesystem::path& file) {
    restoredFrom.reset();
    const bool existed = pathExists(file);
    const bool loaded = load(file);
    if (loaded && loadedList_) {
        return true;
    }
    std::optional<UsableBackup> backup = backups.newestUsable(&ProgressStore::holdsList);
    if (!backup) {
        return loaded;
    }
    Shape shape;
    (void)parseKeepingShape(backup->bytes, shape);
    restoredFrom = backup->date;
    // The file that gave nothing is kept for the user and the restored set takes its place.
    const char* reason = !existed ? "was missing"
                         : loaded ? "holds no list of collected markers"
                                  : "could not be read";
    if (putBackInPlace(file, serialize(), "Progress file", reason, backup->date)) {
        setAside_.clear();
    } else {
        setAside_ = file;
        setAsideParsed_ = loaded;
    }
    return true;
}

platform::WriteResult ProgressStore::save(const std::filesystem::path& file) {
    if (platform::isReadOnlyFile(file)) {
        return {platform::WriteError::ReadOnly};
    }
    if (!setAside_.empty() && setAside_ == file) {
        if (pathExists(file)) {
            const std::filesystem::path aside = setFileAside(file);
            if (aside.empty()) {
                return {platform::WriteError::Other};
            }
            const std::string name = toNarrow(aside.u16string());
            if (setAsideParsed_) {
                logMessage(
                    "Progress file holds more than a list of collected markers; kept it as %s",
                    name.c_str());
            } else {
                logMessage("Progress file could not be read; kept it as %s", name.c_str());
            }
        }
        setAside_.clear();
    }
    backups.beforeChange(file, &ProgressStore::holdsList);
    return saveWholeFile(file, serialize());
}

}  // namespace kmap
