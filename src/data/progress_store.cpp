#include "data/progress_store.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "core/log.h"
#include "data/json.h"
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
    JsonValue root;
    if (!parseJson(text, root)) {
        return false;
    }
    collected.clear();
    const JsonValue* keys = root.find("collected");
    if (keys != nullptr && keys->kind == JsonKind::Array) {
        for (const JsonValue& item : keys->items) {
            if (item.kind == JsonKind::String) {
                collected.insert(item.text);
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
            unreadableFile_ = file;
        }
        return false;
    }
    if (!parse(*text)) {
        unreadableFile_ = file;
        return false;
    }
    unreadableFile_.clear();
    return true;
}

bool ProgressStore::save(const std::filesystem::path& file) {
    if (!unreadableFile_.empty() && unreadableFile_ == file) {
        if (pathExists(file)) {
            const std::filesystem::path aside = setAsideName(file);
            if (!platform::renameFile(file, aside)) {
                return false;
            }
            logMessage("Progress file could not be read; kept it as %s",
                       toNarrow(aside.u16string()).c_str());
        }
        unreadableFile_.clear();
    }
    if (!platform::createParentFolders(file)) {
        return false;
    }
    return platform::replaceFileAtomically(file, serialize());
}

}  // namespace kmap
