// Marker data and local text readers: any bytes give a consistent database and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "data/json.h"
#include "data/marker_store.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void checkDatabase(const kmap::MarkerDatabase& db) {
    int32_t counted = 0;
    for (size_t g = 0; g < db.groups.size(); ++g) {
        for (int32_t index : db.groups[g].categoryIndices) {
            check(index >= 0 && static_cast<size_t>(index) < db.categories.size());
            check(db.categories[static_cast<size_t>(index)].groupIndex == static_cast<int32_t>(g));
        }
    }
    for (const kmap::Category& category : db.categories) {
        check(category.collected >= 0 && category.collected <= category.total);
        counted += category.total;
    }
    int32_t withCategory = 0;
    for (const kmap::Marker& marker : db.markers) {
        check(marker.key == kmap::markerKey(db.source, marker.id));
        check(marker.titleLower.size() == marker.title.size());
        if (marker.categoryIndex >= 0) {
            check(static_cast<size_t>(marker.categoryIndex) < db.categories.size());
            ++withCategory;
        }
    }
    check(counted == withCategory);
    for (const kmap::Region& region : db.regions) {
        check(!region.name.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kmap::MarkerStore store;
    store.progress.collected = {"gs:0", "mg:0", "gs:1", "mg:1", "mg:-1"};
    const kmap::KeySet& collected = store.progress.collected;
    const bool gs = store.databases[0].parse(text, kmap::kSourceGamersky, collected);
    const bool mg = store.databases[1].parse(text, kmap::kSourceMapGenie, collected);
    check(gs == mg && gs == store.databases[1].loaded);
    // The data file reader walks the root member by member; it must accept exactly the texts
    // that the document reader reads as an object.
    kmap::JsonValue root;
    check(gs == (kmap::parseJson(text, root) && root.kind == kmap::JsonKind::Object));
    for (const kmap::MarkerDatabase& db : store.databases) {
        checkDatabase(db);
    }
    // Records beyond the limits are read over: the same texts are accepted and what is kept is
    // consistent and within them.
    kmap::MarkerLimits limits;
    limits.markers = 2;
    limits.groups = 2;
    limits.categories = 2;
    limits.regions = 2;
    kmap::MarkerDatabase limited;
    check(limited.parse(text, kmap::kSourceMapGenie, collected, limits) == gs);
    check(limited.markers.size() <= 2 && limited.groups.size() <= 2 &&
          limited.categories.size() <= 2 && limited.regions.size() <= 2);
    check(limited.cut || limited.markers.size() == store.databases[1].markers.size());
    checkDatabase(limited);
    // The same bytes as a local text file for the MapGenie data.
    (void)store.applyMarkerTextsFrom(text);

    kmap::MarkerDatabase& mapgenie = store.databases[1];
    kmap::toggleGroupVisibility(mapgenie, 0);
    kmap::setAllVisible(mapgenie, true);
    std::vector<kmap::NearbyMarker> rows;
    store.nearbyUncollected(kmap::DataSource::Both, 0.0, 0.0, 1e6, 8, rows);
    check(rows.size() <= 8);
    for (size_t i = 1; i < rows.size(); ++i) {
        check(!(rows[i].distance < rows[i - 1].distance));
    }
    std::vector<std::string> keys;
    for (const kmap::Marker& marker : mapgenie.markers) {
        keys.push_back(marker.key);
    }
    (void)store.nearestUncollected(keys, 0.0, 0.0, 1e6);
    (void)store.markCollected(keys, false);
    checkDatabase(mapgenie);
    const kmap::ProgressCounts counts = store.progressCounts(kmap::DataSource::Both);
    check(counts.collected >= 0 && counts.collected <= counts.total);
    return 0;
}
