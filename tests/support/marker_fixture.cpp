#include "marker_fixture.h"

#include <random>
#include <utility>

namespace kmap::test {

MarkerDatabase& loadedDatabase(MarkerStore& store, int32_t source) {
    MarkerDatabase& database = store.databaseOf(source);
    database.source = source;
    database.loaded = true;
    return database;
}

int32_t addCategory(MarkerDatabase& database, uint32_t color, std::u16string name, bool visible,
                    int32_t total, int32_t collected) {
    Category category;
    category.source = database.source;
    category.color = color;
    category.displayName = std::move(name);
    category.visible = visible;
    category.total = total;
    category.collected = collected;
    database.categories.push_back(std::move(category));
    return static_cast<int32_t>(database.categories.size()) - 1;
}

int32_t addGroup(MarkerDatabase& database, std::u16string name, uint32_t color,
                 std::vector<int32_t> categoryIndices) {
    Group group;
    group.source = database.source;
    group.displayName = std::move(name);
    group.color = color;
    group.categoryIndices = std::move(categoryIndices);
    const int32_t index = static_cast<int32_t>(database.groups.size());
    for (const int32_t c : group.categoryIndices) {
        database.categories[static_cast<size_t>(c)].groupIndex = index;
    }
    database.groups.push_back(std::move(group));
    return index;
}

MarkerRef addMarker(MarkerDatabase& database, double wx, double wy, int32_t categoryIndex,
                    std::u16string title) {
    Marker marker;
    marker.id = static_cast<int64_t>(database.markers.size()) + 1;
    marker.source = database.source;
    marker.categoryIndex = categoryIndex;
    marker.key = markerKey(database.source, marker.id);
    marker.displayTitle = std::move(title);
    marker.wx = wx;
    marker.wy = wy;
    database.markers.push_back(std::move(marker));
    return MarkerRef{database.source, static_cast<int32_t>(database.markers.size()) - 1};
}

void spreadMarkers(MarkerStore& store, int32_t source, int count, double origin, double size) {
    constexpr int kCategories = 20;
    constexpr int kGroups = 8;
    MarkerDatabase& database = loadedDatabase(store, source);
    for (int c = 0; c < kCategories; ++c) {
        addCategory(database, 0x204080u + static_cast<uint32_t>(c) * 0x0A0A0Au, u"Category",
                    c != kCategories - 1);
    }
    for (int g = 0; g < kGroups; ++g) {
        std::vector<int32_t> categories;
        for (int c = g; c < kCategories; c += kGroups) {
            categories.push_back(c);
        }
        addGroup(database, u"Collectible group", 0, std::move(categories));
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(origin, origin + size);
    database.markers.reserve(database.markers.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double wx = position(random);
        const double wy = position(random);
        const int32_t categoryIndex = i % kCategories;
        const MarkerRef ref = addMarker(database, wx, wy, categoryIndex, u"Collectible");
        Category& category = database.categories[static_cast<size_t>(categoryIndex)];
        ++category.total;
        if (i % 10 == 0) {
            store.progress.collected.insert(database.markers[static_cast<size_t>(ref.index)].key);
            ++category.collected;
        }
    }
}

}  // namespace kmap::test
