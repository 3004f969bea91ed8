#include "data/marker_database.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include "core/log.h"
#include "data/category_rules.h"
#include "data/json.h"
#include "data/places.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kmap {

namespace {

constexpr uint32_t kDefaultGroupColor = 0x38E8FF;

int32_t int32FromNumber(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

// A category as its group's array gives it, before the group's own colour (which may come
// later in the group's object) is known.
struct PendingCategory {
    Category category;
    std::string colorText;
};

// Reads a data file straight into the database, accepting exactly the texts that parseJson
// accepts as an object (the same syntax, the same nesting bound). No document of the file, nor
// of any part of it, is ever built: values the schema does not use are read over and kept
// nowhere, so the memory a file takes is that of the records it gives, and the limits bound
// those. A record beyond its limit is read over like an unknown member and sets `db.cut`.
//
// In each object the last of duplicate members wins and a member of another kind than the
// schema's counts as absent, as they would in a document.
class DataFileReader {
public:
    DataFileReader(std::string_view text, MarkerDatabase& db, const MarkerLimits& limits)
        : text_(text), db_(db), limits_(limits) {}

    // False when the text is not one JSON object.
    bool read() {
        size_t at = text_.size() > 2 && text_.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
        skipWhitespace(text_, at);
        if (at >= text_.size() || text_[at] != '{') {
            return false;  // not JSON, or a root of another kind
        }
        return forEachJsonMember(text_, at, [this](const std::string& key, size_t& p) {
            if (key == "markers") {
                db_.markers.clear();
                return isArray(p) ? readMarkers(p) : skip(p, 1);
            }
            if (key == "groups") {
                db_.groups.clear();
                db_.categories.clear();
                db_.categoryIndexById.clear();
                return isArray(p) ? readGroups(p) : skip(p, 1);
            }
            if (key == "regions") {
                db_.regions.clear();
                return isArray(p) ? readRegions(p) : skip(p, 1);
            }
            return skip(p, 1);
        });
    }

private:
    // Cursor on the value (after white space) when it is an array or an object.
    bool isArray(size_t& at) {
        skipWhitespace(text_, at);
        return at < text_.size() && text_[at] == '[';
    }
    bool isObject(size_t& at) {
        skipWhitespace(text_, at);
        return at < text_.size() && text_[at] == '{';
    }

    // Reads over one value that has `depth` containers around it.
    bool skip(size_t& at, int depth) {
        skipWhitespace(text_, at);
        if (at >= text_.size()) {
            return false;
        }
        const char c = text_[at];
        if (c != '[' && c != '{') {
            return parseValue(text_, at, scalar_);
        }
        if (depth >= kMaxJsonDepth) {
            return false;
        }
        if (c == '[') {
            return forEachJsonElement(text_, at, [&](size_t& p) { return skip(p, depth + 1); });
        }
        return forEachJsonMember(text_, at,
                                 [&](const std::string&, size_t& p) { return skip(p, depth + 1); });
    }

    // A member's value: a scalar lands in scalar_; an array or object is read over and leaves a
    // Null there, which no member of the schema accepts.
    bool readScalar(size_t& at, int depth) {
        if (isArray(at) || isObject(at)) {
            const bool ok = skip(at, depth);
            scalar_ = JsonValue{};
            return ok;
        }
        return parseValue(text_, at, scalar_);
    }
    bool readNumber(size_t& at, int depth, double& out) {
        if (!readScalar(at, depth)) {
            return false;
        }
        out = scalar_.kind == JsonKind::Number ? scalar_.number : 0.0;
        return true;
    }
    // Moves the text out of scalar_: the data files are large enough for copies to matter.
    bool readText(size_t& at, int depth, std::string& out) {
        if (!readScalar(at, depth)) {
            return false;
        }
        out = scalar_.kind == JsonKind::String ? std::move(scalar_.text) : std::string();
        return true;
    }

    bool readId32(size_t& at, int depth, int32_t& out) {
        double number = 0.0;
        const bool ok = readNumber(at, depth, number);
        out = id32FromNumber(number);
        return ok;
    }

    // The members groups and categories share: "id", "name" and "color". Empty when `key` is
    // none of them, else whether the value was read.
    std::optional<bool> readHeading(const std::string& key, size_t& at, int depth, int32_t& id,
                                    std::string& name, std::string& colorText) {
        if (key == "id") {
            return readId32(at, depth, id);
        }
        if (key == "name") {
            return readText(at, depth, name);
        }
        if (key == "color") {
            return readText(at, depth, colorText);
        }
        return std::nullopt;
    }

    // Walks an array of records whose elements stand `depth` containers deep: `read(cursor)`
    // reads one while `kept()` is below `limit`; the elements after that are read over.
    template <typename Kept, typename Read>
    bool readRecords(size_t& at, int depth, size_t limit, Kept kept, Read read) {
        return forEachJsonElement(text_, at, [&](size_t& p) {
            if (kept() >= limit) {
                db_.cut = true;
                return skip(p, depth);
            }
            return read(p);
        });
    }

    bool readMarkers(size_t& at) {
        const auto kept = [this] { return db_.markers.size(); };
        return readRecords(at, 2, limits_.markers, kept, [this](size_t& p) {
            Marker& marker = db_.markers.emplace_back();
            marker.source = db_.source;
            if (!readMarker(p, marker)) {
                return false;
            }
            marker.key = markerKey(db_.source, marker.id);
            marker.displayTitle = toWide(marker.title);
            marker.titleLower = toLowerAscii(marker.title);
            marker.displayDesc = toWide(marker.desc);
            return true;
        });
    }

    // An element that is not an object gives a marker of defaults.
    bool readMarker(size_t& at, Marker& marker) {
        if (!isObject(at)) {
            return skip(at, 2);
        }
        return forEachJsonMember(text_, at, [&](const std::string& key, size_t& p) {
            double number = 0.0;
            if (key == "title") {
                return readText(p, 3, marker.title);
            }
            if (key == "desc") {
                return readText(p, 3, marker.desc);
            }
            if (key == "id") {
                const bool ok = readNumber(p, 3, number);
                marker.id = idFromNumber(number);
                return ok;
            }
            if (key == "catId") {
                return readId32(p, 3, marker.catId);
            }
            double* position = key == "tx"   ? &marker.tx
                               : key == "ty" ? &marker.ty
                               : key == "wx" ? &marker.wx
                               : key == "wy" ? &marker.wy
                                             : nullptr;
            return position != nullptr ? readNumber(p, 3, *position) : skip(p, 3);
        });
    }

    bool readGroups(size_t& at) {
        const auto kept = [this] { return db_.groups.size(); };
        return readRecords(at, 2, limits_.groups, kept, [this](size_t& p) {
            Group group;
            group.source = db_.source;
            std::string colorText;
            pending_.clear();
            if (!readGroup(p, group, colorText)) {
                return false;
            }
            group.displayName = toWide(group.name);
            group.color = parseColor(colorText, kDefaultGroupColor);
            const int32_t groupIndex = static_cast<int32_t>(db_.groups.size());
            for (PendingCategory& entry : pending_) {
                Category& category = entry.category;
                category.groupIndex = groupIndex;
                category.displayName = toWide(category.name);
                category.color = parseColor(entry.colorText, group.color);
                const int32_t position = static_cast<int32_t>(db_.categories.size());
                // A later category with the same id takes the id over.
                db_.categoryIndexById[category.id] = position;
                group.categoryIndices.push_back(position);
                db_.categories.push_back(std::move(category));
            }
            db_.groups.push_back(std::move(group));
            return true;
        });
    }

    // An element that is not an object gives a group of defaults without categories.
    bool readGroup(size_t& at, Group& group, std::string& colorText) {
        if (!isObject(at)) {
            return skip(at, 2);
        }
        return forEachJsonMember(text_, at, [&](const std::string& key, size_t& p) {
            if (const std::optional<bool> read =
                    readHeading(key, p, 3, group.id, group.name, colorText)) {
                return *read;
            }
            if (key == "categories") {
                pending_.clear();
                return isArray(p) ? readCategories(p) : skip(p, 3);
            }
            return skip(p, 3);
        });
    }

    bool readCategories(size_t& at) {
        const auto kept = [this] { return db_.categories.size() + pending_.size(); };
        return readRecords(at, 4, limits_.categories, kept, [this](size_t& p) {
            PendingCategory& entry = pending_.emplace_back();
            entry.category.source = db_.source;
            return readCategory(p, entry);
        });
    }

    // An element that is not an object gives a category of defaults.
    bool readCategory(size_t& at, PendingCategory& entry) {
        if (!isObject(at)) {
            return skip(at, 4);
        }
        Category& category = entry.category;
        return forEachJsonMember(text_, at, [&](const std::string& key, size_t& p) {
            if (const std::optional<bool> read =
                    readHeading(key, p, 5, category.id, category.name, entry.colorText)) {
                return *read;
            }
            if (key == "iconRect") {
                category.iconRect = {};
                return isArray(p) ? readIconRect(p, category.iconRect) : skip(p, 5);
            }
            return skip(p, 5);
        });
    }

    // Exactly four elements, or none of them counts; a non-number element is 0.
    bool readIconRect(size_t& at, std::array<int32_t, 4>& rect) {
        size_t count = 0;
        std::array<int32_t, 4> read{};
        const bool ok = forEachJsonElement(text_, at, [&](size_t& p) {
            if (count >= read.size()) {
                ++count;
                return skip(p, 6);
            }
            double number = 0.0;
            if (!readNumber(p, 6, number)) {
                return false;
            }
            read[count++] = int32FromNumber(number);
            return true;
        });
        rect = count == read.size() ? read : std::array<int32_t, 4>{};
        return ok;
    }

    bool readRegions(size_t& at) {
        const auto kept = [this] { return db_.regions.size(); };
        return readRecords(at, 2, limits_.regions, kept, [this](size_t& p) {
            Region region;
            if (!readRegion(p, region)) {
                return false;
            }
            // A region without a name is no region.
            if (!region.name.empty()) {
                region.displayName = toWide(region.name);
                db_.regions.push_back(std::move(region));
            }
            return true;
        });
    }

    bool readRegion(size_t& at, Region& region) {
        if (!isObject(at)) {
            return skip(at, 2);
        }
        return forEachJsonMember(text_, at, [&](const std::string& key, size_t& p) {
            if (key == "name") {
                return readText(p, 3, region.name);
            }
            if (key == "tx") {
                return readNumber(p, 3, region.tx);
            }
            if (key == "ty") {
                return readNumber(p, 3, region.ty);
            }
            return skip(p, 3);
        });
    }

    std::string_view text_;
    MarkerDatabase& db_;
    const MarkerLimits& limits_;
    JsonValue scalar_;
    std::vector<PendingCategory> pending_;  // the categories of the group being read
};

// Runs once the categories are known: the markers may stand before "groups" in the file.
void linkMarkers(MarkerDatabase& db, const KeySet& collected) {
    for (Marker& marker : db.markers) {
        const auto found = db.categoryIndexById.find(marker.catId);
        marker.categoryIndex = found != db.categoryIndexById.end() ? found->second : -1;
        if (marker.categoryIndex >= 0) {
            Category& category = db.categories[static_cast<size_t>(marker.categoryIndex)];
            ++category.total;
            if (collected.count(marker.key) != 0) {
                ++category.collected;
            }
        }
    }
}

}  // namespace

int64_t idFromNumber(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= -kLimit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

int32_t id32FromNumber(double value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(idFromNumber(value))));
}

std::string markerKey(int32_t source, int64_t id) {
    std::string key = source == kSourceGamersky ? "gs:" : "mg:";
    key += std::to_string(id);
    return key;
}

uint32_t parseColor(std::string_view text, uint32_t def) {
    if (text.empty()) {
        return def;
    }
    if (text.front() == '#') {
        text.remove_prefix(1);
    }
    // strtoull wants a terminated string; unsigned long long keeps the result the same on
    // Windows, where unsigned long has only 32 bits.
    const std::string digits(text);
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 16);
    if (end == digits.c_str()) {
        return def;
    }
    return static_cast<uint32_t>(value & 0xFFFFFFu);
}

void MarkerDatabase::reset(int32_t newSource) {
    source = newSource;
    loaded = false;
    cut = false;
    groups.clear();
    categories.clear();
    categoryIndexById.clear();
    regions.clear();
    markers.clear();
    searchText = MarkerSearchText();
}

void MarkerDatabase::indexSearchText() {
    searchText = MarkerSearchText();
    size_t size = 0;
    for (const Marker& marker : markers) {
        size += marker.titleLower.size() + marker.desc.size();
    }
    if (size > std::numeric_limits<uint32_t>::max()) {
        return;
    }
    MarkerSearchText index;
    index.text.reserve(size);
    index.bounds.reserve(markers.size() * 2 + 1);
    index.categoryIndices.reserve(markers.size());
    for (const Marker& marker : markers) {
        index.bounds.push_back(static_cast<uint32_t>(index.text.size()));
        index.text += marker.titleLower;
        index.bounds.push_back(static_cast<uint32_t>(index.text.size()));
        for (char c : marker.desc) {
            index.text.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        index.categoryIndices.push_back(marker.categoryIndex);
    }
    index.bounds.push_back(static_cast<uint32_t>(index.text.size()));
    searchText = std::move(index);
}

bool MarkerDatabase::parse(std::string_view text, int32_t newSource, const KeySet& collected,
                           const MarkerLimits& limits) {
    reset(newSource);
    if (!DataFileReader(text, *this, limits).read()) {
        reset(newSource);
        return false;
    }
    linkMarkers(*this, collected);
    applyCorePreset(*this);
    assignPlaces(*this);
    indexSearchText();
    loaded = true;
    return true;
}

bool MarkerDatabase::loadFile(const std::filesystem::path& path, int32_t newSource,
                              const KeySet& collected) {
    reset(newSource);
    const std::string shownPath = toNarrow(path.u16string());
    const std::optional<std::string> text = platform::readWholeFile(path);
    if (!text) {
        logMessage("Data file not found: %s", shownPath.c_str());
        return false;
    }
    const MarkerLimits limits;
    if (!parse(*text, newSource, collected, limits)) {
        logMessage("Failed to parse JSON: %s", shownPath.c_str());
        return false;
    }
    if (cut) {
        logMessage(
            "Data file cut at the load limits (%llu markers, %llu groups, %llu "
            "categories, %llu regions at most): %s",
            static_cast<unsigned long long>(limits.markers),
            static_cast<unsigned long long>(limits.groups),
            static_cast<unsigned long long>(limits.categories),
            static_cast<unsigned long long>(limits.regions), shownPath.c_str());
    }
    // %llu rather than %zu: the format check of the Windows build knows only the msvcrt set.
    logMessage("Loaded %s: %llu groups, %llu categories, %llu markers, %llu regions",
               source == kSourceGamersky ? "Gamersky(ZH)" : "MapGenie(EN)",
               static_cast<unsigned long long>(groups.size()),
               static_cast<unsigned long long>(categories.size()),
               static_cast<unsigned long long>(markers.size()),
               static_cast<unsigned long long>(regions.size()));
    return true;
}

}  // namespace kmap
