#include "data/marker_database.h"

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

void readGroups(MarkerDatabase& db, JsonValue& root) {
    JsonValue* groups = member(root, "groups", JsonKind::Array);
    if (groups == nullptr) {
        return;
    }
    db.groups.reserve(groups->items.size());
    for (JsonValue& item : groups->items) {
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

void readRegions(MarkerDatabase& db, JsonValue& root) {
    JsonValue* regions = member(root, "regions", JsonKind::Array);
    if (regions == nullptr) {
        return;
    }
    for (JsonValue& item : regions->items) {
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

void readMarkers(MarkerDatabase& db, JsonValue& root, const KeySet& collected) {
    JsonValue* markers = member(root, "markers", JsonKind::Array);
    if (markers == nullptr) {
        return;
    }
    db.markers.reserve(markers->items.size());
    for (JsonValue& item : markers->items) {
        Marker marker;
        marker.id = idFromNumber(item.getNumber("id", 0.0));
        marker.catId = id32FromNumber(item.getNumber("catId", 0.0));
        marker.source = db.source;
        const auto found = db.categoryIndexById.find(marker.catId);
        marker.categoryIndex = found != db.categoryIndexById.end() ? found->second : -1;
        marker.key = markerKey(db.source, marker.id);
        marker.title = takeString(item, "title");
        marker.displayTitle = toWide(marker.title);
        marker.titleLower = lowerAscii(marker.title);
        marker.desc = takeString(item, "desc");
        marker.displayDesc = toWide(marker.desc);
        marker.tx = item.getNumber("tx", 0.0);
        marker.ty = item.getNumber("ty", 0.0);
        marker.wx = item.getNumber("wx", 0.0);
        marker.wy = item.getNumber("wy", 0.0);
        if (marker.categoryIndex >= 0) {
            Category& category = db.categories[static_cast<size_t>(marker.categoryIndex)];
            ++category.total;
            if (collected.count(marker.key) != 0) {
                ++category.collected;
            }
        }
        db.markers.push_back(std::move(marker));
        // Free the element's nodes as we go, so the document and the markers built from it
        // are not both held whole at the peak.
        item = JsonValue();
    }
}

}  // namespace

std::string lowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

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
    JsonValue root;
    if (!parseJson(text, root) || root.kind != JsonKind::Object) {
        return false;
    }
    readGroups(*this, root);
    readRegions(*this, root);
    readMarkers(*this, root, collected);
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
