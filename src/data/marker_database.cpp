#include "data/marker_database.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/log.h"
#include "data/category_rules.h"
#include "data/json.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kmap {

namespace {

constexpr uint32_t kDefaultGroupColor = 0x38E8FF;

// The member when it exists and has the kind, else nullptr (a wrong kind counts as absent).
JsonValue* member(JsonValue& object, std::string_view key, JsonKind kind) {
    if (object.kind != JsonKind::Object) {
        return nullptr;
    }
    const auto it = object.members.find(key);
    if (it == object.members.end() || it->second.kind != kind) {
        return nullptr;
    }
    return &it->second;
}

// Moves a string member out of the document: the document is thrown away after loading, and
// the data files are large enough for the copies to matter.
std::string takeString(JsonValue& object, std::string_view key) {
    JsonValue* value = member(object, key, JsonKind::String);
    return value != nullptr ? std::move(value->text) : std::string();
}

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

std::array<int32_t, 4> readIconRect(JsonValue& object) {
    std::array<int32_t, 4> rect{};
    const JsonValue* array = member(object, "iconRect", JsonKind::Array);
    if (array == nullptr || array->items.size() != rect.size()) {
        return rect;
    }
    for (size_t i = 0; i < rect.size(); ++i) {
        const JsonValue& item = array->items[i];
        rect[i] = item.kind == JsonKind::Number ? int32FromNumber(item.number) : 0;
    }
    return rect;
}

void readGroups(MarkerDatabase& db, JsonValue& groups) {
    if (groups.kind != JsonKind::Array) {
        return;
    }
    db.groups.reserve(groups.items.size());
    for (JsonValue& item : groups.items) {
        Group group;
        group.id = id32FromNumber(item.getNumber("id", 0.0));
        group.source = db.source;
        group.name = takeString(item, "name");
        group.displayName = toWide(group.name);
        group.color = parseColor(item.getString("color", ""), kDefaultGroupColor);
        const int32_t groupIndex = static_cast<int32_t>(db.groups.size());
        if (JsonValue* categories = member(item, "categories", JsonKind::Array)) {
            for (JsonValue& entry : categories->items) {
                Category category;
                category.id = id32FromNumber(entry.getNumber("id", 0.0));
                category.groupIndex = groupIndex;
                category.source = db.source;
                category.name = takeString(entry, "name");
                category.displayName = toWide(category.name);
                category.color = parseColor(entry.getString("color", ""), group.color);
                category.iconRect = readIconRect(entry);
                const int32_t position = static_cast<int32_t>(db.categories.size());
                // A later category with the same id takes the id over.
                db.categoryIndexById[category.id] = position;
                group.categoryIndices.push_back(position);
                db.categories.push_back(std::move(category));
            }
        }
        db.groups.push_back(std::move(group));
    }
}

void readRegions(MarkerDatabase& db, JsonValue& regions) {
    if (regions.kind != JsonKind::Array) {
        return;
    }
    for (JsonValue& item : regions.items) {
        Region region;
        region.name = takeString(item, "name");
        if (region.name.empty()) {
            continue;
        }
        region.displayName = toWide(region.name);
        region.tx = item.getNumber("tx", 0.0);
        region.ty = item.getNumber("ty", 0.0);
        db.regions.push_back(std::move(region));
    }
}

// One element of "markers", read member by member (each key occurs once in an object).
Marker markerFrom(JsonValue& item, int32_t source) {
    Marker marker;
    marker.source = source;
    if (item.kind == JsonKind::Object) {
        for (auto& [key, value] : item.members) {
            const bool isNumber = value.kind == JsonKind::Number;
            const bool isString = value.kind == JsonKind::String;
            if (key == "id" && isNumber) {
                marker.id = idFromNumber(value.number);
            } else if (key == "catId" && isNumber) {
                marker.catId = id32FromNumber(value.number);
            } else if (key == "title" && isString) {
                marker.title = std::move(value.text);
            } else if (key == "desc" && isString) {
                marker.desc = std::move(value.text);
            } else if (key == "tx" && isNumber) {
                marker.tx = value.number;
            } else if (key == "ty" && isNumber) {
                marker.ty = value.number;
            } else if (key == "wx" && isNumber) {
                marker.wx = value.number;
            } else if (key == "wy" && isNumber) {
                marker.wy = value.number;
            }
        }
    }
    marker.key = markerKey(source, marker.id);
    marker.displayTitle = toWide(marker.title);
    marker.titleLower = toLowerAscii(marker.title);
    marker.displayDesc = toWide(marker.desc);
    return marker;
}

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

// How many containers deep a value is (0 for a scalar).
int nesting(const JsonValue& value) {
    int deepest = 0;
    if (value.kind == JsonKind::Array) {
        for (const JsonValue& item : value.items) {
            deepest = std::max(deepest, nesting(item));
        }
        return deepest + 1;
    }
    if (value.kind == JsonKind::Object) {
        for (const auto& entry : value.members) {
            deepest = std::max(deepest, nesting(entry.second));
        }
        return deepest + 1;
    }
    return 0;
}

// Reads one value that the whole-document reader would meet `depth` containers deep, with the
// same nesting bound.
bool readValueAt(std::string_view text, size_t& cursor, JsonValue& out, int depth) {
    return parseValue(text, cursor, out) && nesting(out) + depth <= kMaxJsonDepth;
}

// The "markers" array, one element at a time, so that a file of tens of thousands of markers
// never exists as one document: the document of a marker takes several times the memory of the
// marker built from it. The cursor is at the '['.
bool readMarkerArray(std::string_view text, size_t& cursor, MarkerDatabase& db) {
    JsonValue item;
    return forEachJsonElement(text, cursor, [&](size_t& at) {
        if (!readValueAt(text, at, item, 2)) {
            return false;
        }
        db.markers.push_back(markerFrom(item, db.source));
        return true;
    });
}

// The root object member by member, accepting exactly what parseJson accepts; the last of
// duplicate members wins. False when the text is not one JSON object.
bool readDataFile(std::string_view text, MarkerDatabase& db, JsonValue& groups,
                  JsonValue& regions) {
    size_t cursor = text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    skipWhitespace(text, cursor);
    if (cursor >= text.size() || text[cursor] != '{') {
        return false;  // not JSON, or a root of another kind
    }
    JsonValue ignored;
    return forEachJsonMember(text, cursor, [&](const std::string& key, size_t& at) {
        if (key == "markers") {
            db.markers.clear();
            skipWhitespace(text, at);
            return at < text.size() && text[at] == '[' ? readMarkerArray(text, at, db)
                                                       : readValueAt(text, at, ignored, 1);
        }
        if (key == "groups") {
            return readValueAt(text, at, groups, 1);
        }
        if (key == "regions") {
            return readValueAt(text, at, regions, 1);
        }
        return readValueAt(text, at, ignored, 1);
    });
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
    groups.clear();
    categories.clear();
    categoryIndexById.clear();
    regions.clear();
    markers.clear();
}

bool MarkerDatabase::parse(std::string_view text, int32_t newSource, const KeySet& collected) {
    reset(newSource);
    JsonValue groupsValue;
    JsonValue regionsValue;
    if (!readDataFile(text, *this, groupsValue, regionsValue)) {
        reset(newSource);
        return false;
    }
    readGroups(*this, groupsValue);
    readRegions(*this, regionsValue);
    linkMarkers(*this, collected);
    applyCorePreset(*this);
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
    if (!parse(*text, newSource, collected)) {
        logMessage("Failed to parse JSON: %s", shownPath.c_str());
        return false;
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
