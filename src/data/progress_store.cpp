#include "data/progress_store.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "core/log.h"
#include "data/json.h"
#include "data/saved_file.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kmap {

namespace {

std::string utcStamp() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{now - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

bool pathExists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

// A name beside the file that does not exist yet, so an earlier set-aside copy is never
// replaced.
std::filesystem::path setAsideName(const std::filesystem::path& file) {
    std::filesystem::path base = file;
    base += ".bad-" + utcStamp();
    std::filesystem::path candidate = base;
    for (int n = 2; pathExists(candidate) && n < 1000; ++n) {
        candidate = base;
        candidate += "-" + std::to_string(n);
    }
    return candidate;
}

}  // namespace

bool ProgressStore::parse(std::string_view text) {
    bool whole = false;
    return parseKeepingShape(text, whole);
}

bool ProgressStore::parseKeepingShape(std::string_view text, bool& whole) {
    JsonValue root;
    whole = false;
    if (!parseJson(text, root)) {
        return false;
    }
    collected.clear();
    // Whole: a save writes back all the file held. Anything else (another root, a "collected"
    // that is no list of texts, members beside it) would be lost by the next save.
    whole = root.kind == JsonKind::Object;
    for (const auto& [name, member] : root.members) {
        whole = whole && name == "collected" && member.kind == JsonKind::Array;
    }
    const JsonValue* keys = root.find("collected");
    if (keys != nullptr && keys->kind == JsonKind::Array) {
        for (const JsonValue& item : keys->items) {
            if (item.kind == JsonKind::String) {
                collected.insert(item.text);
            } else {
                whole = false;
            }
        }
    }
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
    const std::optional<std::string> text = platform::readWholeFile(file);
    if (!text) {
        if (pathExists(file)) {
            setAside_ = file;
            setAsideParsed_ = false;
        }
        return false;
    }
    bool whole = false;
    if (!parseKeepingShape(*text, whole)) {
        setAside_ = file;
        setAsideParsed_ = false;
        return false;
    }
    setAside_.clear();
    if (!whole) {
        setAside_ = file;
        setAsideParsed_ = true;
    }
    return true;
}

bool ProgressStore::save(const std::filesystem::path& file) {
    if (refusedAsReadOnly(file)) {
        return false;
    }
    if (!setAside_.empty() && setAside_ == file) {
        if (pathExists(file)) {
            const std::filesystem::path aside = setAsideName(file);
            if (!platform::renameFile(file, aside)) {
                return false;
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
    return saveWholeFile(file, serialize());
}

}  // namespace kmap
