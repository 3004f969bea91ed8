#include "data/marker_store.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/log.h"
#include "data/json.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kmap {

namespace {

// A language code names a file beside the data files; anything that could reach outside the
// folder (separators, dots, drive letters) is refused.
bool isPlainLanguageCode(std::string_view code) {
    if (code.empty() || code.size() > 32) {
        return false;
    }
    for (char c : code) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) {
            return false;
        }
    }
    return true;
}

const JsonValue* objectMember(const JsonValue& root, std::string_view key) {
    const JsonValue* value = root.find(key);
    return value != nullptr && value->kind == JsonKind::Object ? value : nullptr;
}

void applyLocalName(const JsonValue* names, const std::string& name, std::u16string& local) {
    if (names == nullptr) {
        return;
    }
    const JsonValue* value = names->find(name);
    if (value != nullptr && value->kind == JsonKind::String) {
        local = toWide(value->text);
    }
}

bool takesSource(DataSource setting, int32_t source) {
    return setting == DataSource::Both || static_cast<int32_t>(setting) == source;
}

}  // namespace

MarkerStore::MarkerStore()
    : progressSave(progress.path, [this] {
          const std::lock_guard<std::mutex> lock(progress.saveMutex);
          return progress.save(progress.path);
      }) {
    databases[0].source = kSourceGamersky;
    databases[1].source = kSourceMapGenie;
}

std::string progressFileName(int32_t slot) {
    if (slot < 2 || slot > kProgressSlots) {
        return "progress.json";
    }
    return "progress-" + std::to_string(slot) + ".json";
}

void MarkerStore::bindProgressSlot(const std::filesystem::path& folder, int32_t slot) {
    progressSlot = slot >= 1 && slot <= kProgressSlots ? slot : 1;
    progress.path = folder / progressFileName(progressSlot);
    progress.backups.keepFor(
        folder / "backups",
        progressSlot == 1 ? "progress" : "progress-" + std::to_string(progressSlot), ".json");
}

SlotSwitch MarkerStore::switchProgressSlot(const std::filesystem::path& folder, int32_t slot) {
    SlotSwitch result;
    if (progressSave.owed() && !saveProgress()) {
        return result;
    }
    bindProgressSlot(folder, slot);
    progress.collected.clear();
    std::error_code ec;
    const bool existed = std::filesystem::exists(progress.path, ec);
    const bool loaded = progress.loadOrRestore(progress.path);
    result.unreadable = existed && !loaded && !progress.restoredFrom;
    recountCollected();
    result.switched = true;
    return result;
}

void MarkerStore::recountCollected() {
    for (MarkerDatabase& db : databases) {
        for (Category& category : db.categories) {
            category.collected = 0;
        }
        if (progress.collected.empty()) {
            continue;
        }
        for (const Marker& m : db.markers) {
            if (m.categoryIndex >= 0 &&
                static_cast<size_t>(m.categoryIndex) < db.categories.size() &&
                progress.collected.count(m.key) != 0) {
                ++db.categories[static_cast<size_t>(m.categoryIndex)].collected;
            }
        }
    }
}

int32_t MarkerStore::mergeCollected(const std::vector<std::string>& keys) {
    buildKeyIndex();
    int32_t added = 0;
    for (const std::string& key : keys) {
        if (!progress.collected.insert(key).second) {
            continue;
        }
        ++added;
        const auto it = keyIndex.find(key);
        if (it != keyIndex.end()) {
            countCollected(it->second);
        }
    }
    return added;
}

bool MarkerStore::loadAll(const std::filesystem::path& folder) {
    keyIndex.clear();
    bindProgressSlot(folder, progressSlot);
    (void)progress.loadOrRestore(progress.path);
    const std::filesystem::path data = folder / "data";
    const bool gamersky =
        databases[0].loadFile(data / "gamersky.json", kSourceGamersky, progress.collected);
    const bool mapgenie =
        databases[1].loadFile(data / "mapgenie.json", kSourceMapGenie, progress.collected);
    return gamersky || mapgenie;
}

void MarkerStore::clearMarkerTexts() {
    MarkerDatabase& db = databases[1];
    for (Group& group : db.groups) {
        group.localName.clear();
    }
    for (Category& category : db.categories) {
        category.localName.clear();
    }
    for (Marker& marker : db.markers) {
        marker.localTitle.clear();
        marker.localDesc.clear();
    }
}

bool MarkerStore::applyMarkerTextsFrom(std::string_view text) {
    JsonValue root;
    if (!parseJson(text, root) || root.kind != JsonKind::Object) {
        return false;
    }
    MarkerDatabase& db = databases[1];
    const JsonValue* groupNames = objectMember(root, "groups");
    for (Group& group : db.groups) {
        applyLocalName(groupNames, group.name, group.localName);
    }
    const JsonValue* categoryNames = objectMember(root, "categories");
    for (Category& category : db.categories) {
        applyLocalName(categoryNames, category.name, category.localName);
    }
    if (const JsonValue* markerTexts = objectMember(root, "markers")) {
        for (Marker& marker : db.markers) {
            const JsonValue* entry = markerTexts->find(std::to_string(marker.id));
            if (entry != nullptr && entry->kind == JsonKind::Object) {
                marker.localTitle = toWide(entry->getString("title", ""));
                marker.localDesc = toWide(entry->getString("desc", ""));
            }
        }
    }
    return true;
}

bool MarkerStore::applyMarkerTexts(const std::filesystem::path& dataFolder, std::string_view code) {
    clearMarkerTexts();
    if (!isPlainLanguageCode(code)) {
        return false;
    }
    const std::string name = "markers." + std::string(code) + ".json";
    const std::optional<std::string> text = platform::readWholeFile(dataFolder / name);
    if (!text) {
        return false;
    }
    if (!applyMarkerTextsFrom(*text)) {
        logMessage("Failed to parse JSON: markers.%s.json", std::string(code).c_str());
        return false;
    }
    return true;
}

const Marker* MarkerStore::marker(MarkerRef ref) const {
    const MarkerDatabase& db = databaseOf(ref.source);
    if (ref.index < 0 || static_cast<size_t>(ref.index) >= db.markers.size()) {
        return nullptr;
    }
    return &db.markers[static_cast<size_t>(ref.index)];
}

const Category* MarkerStore::categoryOf(MarkerRef ref) const {
    const Marker* found = marker(ref);
    if (found == nullptr) {
        return nullptr;
    }
    const MarkerDatabase& db = databaseOf(ref.source);
    if (found->categoryIndex < 0 ||
        static_cast<size_t>(found->categoryIndex) >= db.categories.size()) {
        return nullptr;
    }
    return &db.categories[static_cast<size_t>(found->categoryIndex)];
}

Category* MarkerStore::categoryOfMarker(const Marker& marker) {
    MarkerDatabase& db = databaseOf(marker.source);
    if (marker.categoryIndex < 0 ||
        static_cast<size_t>(marker.categoryIndex) >= db.categories.size()) {
        return nullptr;
    }
    return &db.categories[static_cast<size_t>(marker.categoryIndex)];
}

void MarkerStore::countCollected(MarkerRef ref) {
    if (const Marker* found = marker(ref)) {
        if (Category* category = categoryOfMarker(*found)) {
            ++category->collected;
        }
    }
}

void MarkerStore::buildKeyIndex() {
    if (!keyIndex.empty()) {
        return;
    }
    keyIndex.reserve(databases[0].markers.size() + databases[1].markers.size());
    for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
        const std::vector<Marker>& markers = databaseOf(source).markers;
        for (size_t i = 0; i < markers.size(); ++i) {
            keyIndex.emplace(markers[i].key, MarkerRef{source, static_cast<int32_t>(i)});
        }
    }
}

platform::WriteResult MarkerStore::saveProgress() {
    return progressSave.saveNow();
}

bool MarkerStore::toggleCollected(MarkerRef ref) {
    const Marker* found = marker(ref);
    if (found == nullptr) {
        return false;
    }
    const bool nowCollected = progress.collected.erase(found->key) == 0;
    if (nowCollected) {
        progress.collected.insert(found->key);
    }
    if (Category* category = categoryOfMarker(*found)) {
        category->collected = std::max(0, category->collected + (nowCollected ? 1 : -1));
    }
    (void)saveProgress();
    return nowCollected;
}

int32_t MarkerStore::markCollected(const std::vector<std::string>& keys, bool save) {
    if (keys.empty()) {
        return 0;
    }
    buildKeyIndex();
    int32_t added = 0;
    for (const std::string& key : keys) {
        const auto it = keyIndex.find(key);
        if (it == keyIndex.end() || !progress.collected.insert(key).second) {
            continue;
        }
        countCollected(it->second);
        ++added;
    }
    if (added > 0 && save) {
        (void)saveProgress();
    }
    return added;
}

std::string MarkerStore::nearestUncollected(const std::vector<std::string>& candidates, double x,
                                            double y, double maxDistance, double* distance) {
    buildKeyIndex();
    double best = maxDistance;
    const std::string* result = nullptr;
    for (const std::string& key : candidates) {
        const auto it = keyIndex.find(key);
        if (it == keyIndex.end() || progress.isCollected(key)) {
            continue;
        }
        const Marker* found = marker(it->second);
        if (found == nullptr) {
            continue;
        }
        const double d = std::hypot(found->wx - x, found->wy - y);
        if (d <= best) {
            result = &key;
            best = d;
        }
    }
    if (result == nullptr) {
        return {};
    }
    if (distance != nullptr) {
        *distance = best;
    }
    return *result;
}

std::string MarkerStore::nearestUncollectedToAny(
    const std::vector<std::string>& candidates,
    const std::vector<std::pair<double, double>>& positions, double maxDistance, double* distance) {
    double best = maxDistance;
    std::string result;
    for (const auto& [x, y] : positions) {
        double d = 0.0;
        std::string key = nearestUncollected(candidates, x, y, best, &d);
        if (!key.empty() && d <= best) {
            result = std::move(key);
            best = d;
        }
    }
    if (!result.empty() && distance != nullptr) {
        *distance = best;
    }
    return result;
}

void MarkerStore::nearbyUncollected(DataSource source, double x, double y, double radius,
                                    int32_t maxCount, std::vector<NearbyMarker>& out) const {
    out.clear();
    if (maxCount <= 0) {
        return;
    }
    struct Candidate {
        double squared;  // dx * dx + dy * dy: orders like the distance, to rounding
        uint32_t database;
        uint32_t index;
    };
    struct Row {
        double distance;
        const Marker* marker;
        const MarkerDatabase* db;
        size_t order;  // walk order, so rows equal in distance and key keep it
    };
    // The squared distance is compared with a margin far above its rounding error, so nothing
    // that hypot would accept is dropped; hypot and the collected lookup, the costly parts, run
    // only for the few nearest candidates.
    constexpr double kMargin = 1.0 + 1e-9;
    const double squaredLimit = radius * radius * kMargin;
    std::vector<Candidate> found;
    for (uint32_t database = 0; database < databases.size(); ++database) {
        const MarkerDatabase& db = databases[database];
        if (!db.loaded || !takesSource(source, db.source)) {
            continue;
        }
        for (uint32_t index = 0; index < db.markers.size(); ++index) {
            const Marker& m = db.markers[index];
            if (m.categoryIndex < 0 ||
                static_cast<size_t>(m.categoryIndex) >= db.categories.size() ||
                !db.categories[static_cast<size_t>(m.categoryIndex)].visible) {
                continue;
            }
            const double dx = m.wx - x;
            const double dy = m.wy - y;
            const double squared = dx * dx + dy * dy;
            if (squared <= squaredLimit) {
                found.push_back({squared, database, index});
            }
        }
    }
    // Nearest first by the squared distance; stop once maxCount rows are accepted and the next
    // candidate is clearly farther than the last of them.
    const auto fartherSquared = [](const Candidate& a, const Candidate& b) {
        return a.squared > b.squared;
    };
    std::make_heap(found.begin(), found.end(), fartherSquared);
    std::vector<Row> accepted;
    double stopAbove = std::numeric_limits<double>::infinity();
    for (auto end = found.end(); end != found.begin() && found.front().squared <= stopAbove;) {
        std::pop_heap(found.begin(), end, fartherSquared);
        --end;
        const Candidate c = *end;
        const MarkerDatabase& db = databases[c.database];
        const Marker& m = db.markers[c.index];
        const double distance = std::hypot(m.wx - x, m.wy - y);
        if (!(distance <= radius) || progress.isCollected(m.key)) {
            continue;
        }
        const size_t order = (c.database == 0 ? 0 : databases[0].markers.size()) + c.index;
        accepted.push_back({distance, &m, &db, order});
        if (accepted.size() == static_cast<size_t>(maxCount)) {
            stopAbove = c.squared * kMargin;
        }
    }
    const auto nearer = [](const Row& a, const Row& b) {
        if (a.distance != b.distance) {
            return a.distance < b.distance;
        }
        if (a.marker->key != b.marker->key) {
            return a.marker->key < b.marker->key;
        }
        return a.order < b.order;
    };
    const size_t keep = std::min(accepted.size(), static_cast<size_t>(maxCount));
    std::partial_sort(accepted.begin(), accepted.begin() + static_cast<std::ptrdiff_t>(keep),
                      accepted.end(), nearer);
    out.reserve(keep);
    for (size_t i = 0; i < keep; ++i) {
        const Row& c = accepted[i];
        NearbyMarker row;
        row.key = c.marker->key;
        row.wx = c.marker->wx;
        row.wy = c.marker->wy;
        row.distance = c.distance;
        row.category = &c.db->categories[static_cast<size_t>(c.marker->categoryIndex)];
        const int32_t groupIndex = row.category->groupIndex;
        if (groupIndex >= 0 && static_cast<size_t>(groupIndex) < c.db->groups.size()) {
            row.group = &c.db->groups[static_cast<size_t>(groupIndex)];
        }
        out.push_back(std::move(row));
    }
}

ProgressCounts MarkerStore::progressCounts(DataSource source) const {
    ProgressCounts counts;
    for (const MarkerDatabase& db : databases) {
        if (!takesSource(source, db.source)) {
            continue;
        }
        for (const Category& category : db.categories) {
            counts.collected += category.collected;
            counts.total += category.total;
        }
    }
    return counts;
}

}  // namespace kmap
