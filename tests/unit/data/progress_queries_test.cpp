#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "data/marker_store.h"
#include "marker_test_support.h"

namespace kmap {
namespace {

using testing::readFile;
using testing::ScratchFolder;

// MapGenie: categories A and B are shown by the preset, Shop (id 3) is hidden, catId 99 names
// nothing. Distances are from the origin.
constexpr const char* kMapGenie = R"({
    "groups": [
        {"name": "Collectibles", "categories": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}]},
        {"name": "Locations", "categories": [{"id": 3, "name": "Shop"}]}
    ],
    "markers": [
        {"id": 18, "catId": 1, "wx": -10, "wy": 0},
        {"id": 10, "catId": 1, "wx": 10, "wy": 0},
        {"id": 11, "catId": 1, "wx": 0, "wy": 20},
        {"id": 12, "catId": 2, "wx": 30, "wy": 0},
        {"id": 13, "catId": 2, "wx": 0, "wy": -40},
        {"id": 14, "catId": 1, "wx": 50, "wy": 0},
        {"id": 15, "catId": 3, "wx": 1, "wy": 0},
        {"id": 16, "catId": 99, "wx": 2, "wy": 0},
        {"id": 17, "catId": 1, "wx": 500, "wy": 0}
    ]
})";
constexpr const char* kGamersky = R"({
    "groups": [{"name": "重要", "categories": [{"id": 1, "name": "藏身处"}]}],
    "markers": [{"id": 1, "catId": 1, "wx": 5, "wy": 0}, {"id": 2, "catId": 1, "wx": 9e9}]
})";

class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store.databases[0].parse(kGamersky, kSourceGamersky, {}));
        ASSERT_TRUE(store.databases[1].parse(kMapGenie, kSourceMapGenie, {}));
        store.progress.path = folder / "progress.json";
    }
    MarkerRef mg(int64_t id) const {
        const auto& markers = store.databases[1].markers;
        for (size_t i = 0; i < markers.size(); ++i) {
            if (markers[i].id == id) {
                return {kSourceMapGenie, static_cast<int32_t>(i)};
            }
        }
        return {};
    }
    const Category& category(int32_t source, size_t index) const {
        return store.databases[source == kSourceMapGenie].categories[index];
    }
    KeySet savedKeys() const {
        ProgressStore saved;
        EXPECT_TRUE(saved.load(store.progress.path));
        return saved.collected;
    }
    std::vector<std::string> nearbyKeys(DataSource source, double radius, int32_t count) const {
        std::vector<NearbyMarker> rows;
        store.nearbyUncollected(source, 0.0, 0.0, radius, count, rows);
        std::vector<std::string> keys;
        for (const NearbyMarker& row : rows) {
            keys.push_back(row.key);
        }
        return keys;
    }

    ScratchFolder folder;
    MarkerStore store;
};

TEST_F(Progress, TogglingTwiceRestoresSetCountsAndFile) {
    EXPECT_TRUE(store.toggleCollected(mg(10)));
    EXPECT_EQ(category(kSourceMapGenie, 0).collected, 1);
    EXPECT_EQ(savedKeys(), KeySet{"mg:10"});
    EXPECT_FALSE(store.toggleCollected(mg(10)));
    EXPECT_EQ(category(kSourceMapGenie, 0).collected, 0);
    EXPECT_TRUE(store.progress.collected.empty());
    EXPECT_EQ(readFile(store.progress.path), "{\"collected\":[]}");
}

TEST_F(Progress, ToggleKeepsCountsAtZeroAndIgnoresBadReferences) {
    store.progress.collected.insert("mg:11");  // category count left at 0, as after a hand edit
    EXPECT_FALSE(store.toggleCollected(mg(11)));
    EXPECT_EQ(category(kSourceMapGenie, 0).collected, 0);
    EXPECT_TRUE(store.toggleCollected(mg(16)));  // no category: only the set changes
    EXPECT_EQ(savedKeys(), KeySet{"mg:16"});

    std::filesystem::remove(store.progress.path);
    for (MarkerRef bad : {MarkerRef{kSourceMapGenie, 9}, MarkerRef{kSourceMapGenie, -1},
                          MarkerRef{kSourceGamersky, 2}}) {
        EXPECT_FALSE(store.toggleCollected(bad));
    }
    EXPECT_EQ(store.progress.collected, KeySet{"mg:16"});
    EXPECT_FALSE(std::filesystem::exists(store.progress.path));
}

TEST_F(Progress, MarkCollectedAddsOnlyKnownNewKeys) {
    store.progress.collected.insert("mg:10");
    EXPECT_EQ(store.markCollected({"mg:10", "mg:777"}, true), 0);
    EXPECT_EQ(store.markCollected({}, true), 0);
    EXPECT_FALSE(std::filesystem::exists(store.progress.path));

    EXPECT_EQ(store.markCollected({"mg:11", "mg:11", "gs:1", "mg:12"}, false), 3);
    EXPECT_FALSE(std::filesystem::exists(store.progress.path));
    EXPECT_EQ(category(kSourceMapGenie, 0).collected, 1);
    EXPECT_EQ(category(kSourceMapGenie, 1).collected, 1);
    EXPECT_EQ(category(kSourceGamersky, 0).collected, 1);

    EXPECT_EQ(store.markCollected({"mg:13", "mg:10"}, true), 1);
    EXPECT_EQ(savedKeys(), (KeySet{"mg:10", "mg:11", "gs:1", "mg:12", "mg:13"}));
}

TEST_F(Progress, NearestUncollectedTieAndLimitRules) {
    double distance = -1.0;
    // mg:11 and mg:13 are both 30 m from (0, -10): the later candidate wins.
    EXPECT_EQ(store.nearestUncollected({"mg:11", "mg:13"}, 0, -10, 100, &distance), "mg:13");
    EXPECT_EQ(distance, 30.0);
    EXPECT_EQ(store.nearestUncollected({"mg:13", "mg:11"}, 0, -10, 100), "mg:11");
    // Exactly at the maximum distance is accepted; just beyond is not.
    EXPECT_EQ(store.nearestUncollected({"mg:11"}, 0, -10, 30), "mg:11");
    distance = -1.0;
    EXPECT_EQ(store.nearestUncollected({"mg:11"}, 0, -10, 29.999, &distance), "");
    EXPECT_EQ(distance, -1.0);
    // Unknown keys are skipped, hidden categories still count.
    EXPECT_EQ(store.nearestUncollected({"mg:404", "mg:15", "mg:10"}, 0, 0, 100), "mg:15");
    // All collected: nothing, and the distance is left alone.
    store.progress.collected = {"mg:11", "mg:13"};
    EXPECT_EQ(store.nearestUncollected({"mg:11", "mg:13"}, 0, -10, 100, &distance), "");
    EXPECT_EQ(distance, -1.0);
}

TEST_F(Progress, NearestUncollectedToAnyPosition) {
    double distance = -1.0;
    // mg:14 is 5 m from the first position, mg:10 5 m from the second: the later one wins.
    EXPECT_EQ(store.nearestUncollectedToAny({"mg:10", "mg:14"}, {{50, 5}, {10, 5}}, 20, &distance),
              "mg:10");
    EXPECT_EQ(distance, 5.0);
    EXPECT_EQ(store.nearestUncollectedToAny({"mg:10", "mg:14"}, {{50, 4}, {10, 5}}, 20), "mg:14");
    EXPECT_EQ(store.nearestUncollectedToAny({"mg:10"}, {{50, 5}}, 20, &distance), "");
    EXPECT_EQ(store.nearestUncollectedToAny({"mg:10"}, {}, 20, &distance), "");
    EXPECT_EQ(distance, 5.0);
}

TEST_F(Progress, NearbyUncollectedRows) {
    EXPECT_EQ(nearbyKeys(DataSource::Both, 100, 3),
              (std::vector<std::string>{"gs:1", "mg:10", "mg:18"}));
    EXPECT_EQ(nearbyKeys(DataSource::MapGenie, 100, 100),
              (std::vector<std::string>{"mg:10", "mg:18", "mg:11", "mg:12", "mg:13", "mg:14"}));
    EXPECT_EQ(nearbyKeys(DataSource::Gamersky, 1e9, 100), (std::vector<std::string>{"gs:1"}));
    EXPECT_EQ(nearbyKeys(DataSource::MapGenie, 40, 100),  // the radius itself is inside
              (std::vector<std::string>{"mg:10", "mg:18", "mg:11", "mg:12", "mg:13"}));
    EXPECT_TRUE(nearbyKeys(DataSource::Both, 100, 0).empty());

    store.progress.collected = {"mg:10", "gs:1"};
    std::vector<NearbyMarker> rows(5);
    store.nearbyUncollected(DataSource::Both, 0, 0, 100, 2, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, "mg:18");
    EXPECT_EQ(rows[0].wx, -10.0);
    EXPECT_EQ(rows[0].distance, 10.0);
    EXPECT_EQ(rows[0].category->name, "A");
    EXPECT_EQ(rows[0].group->name, "Collectibles");
    EXPECT_EQ(rows[1].key, "mg:11");

    // Showing the hidden category brings its marker in; an unloaded source brings nothing.
    store.databases[1].categories[2].visible = true;
    EXPECT_EQ(nearbyKeys(DataSource::MapGenie, 5, 10), (std::vector<std::string>{"mg:15"}));
    store.databases[1].loaded = false;
    EXPECT_TRUE(nearbyKeys(DataSource::MapGenie, 100, 10).empty());
}

// The rows, computed the plain way: every qualifying marker, sorted, cut.
std::vector<std::string> referenceNearby(const MarkerStore& store, DataSource source, double x,
                                         double y, double radius, int32_t count) {
    struct Row {
        double distance;
        std::string key;
    };
    std::vector<Row> rows;
    for (const MarkerDatabase& db : store.databases) {
        if (!db.loaded ||
            (source != DataSource::Both && static_cast<int32_t>(source) != db.source)) {
            continue;
        }
        for (const Marker& m : db.markers) {
            if (m.categoryIndex < 0 ||
                !db.categories[static_cast<size_t>(m.categoryIndex)].visible ||
                store.progress.isCollected(m.key)) {
                continue;
            }
            const double d = std::hypot(m.wx - x, m.wy - y);
            if (d <= radius) {
                rows.push_back({d, m.key});
            }
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.key < b.key;
    });
    std::vector<std::string> keys;
    for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(count); ++i) {
        keys.push_back(rows[i].key);
    }
    return keys;
}

TEST(NearbyUncollected, MatchesThePlainComputationOnRandomData) {
    std::mt19937 random(7);
    MarkerStore store;
    for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
        std::string text = R"({"groups":[{"categories":[{"id":1},{"id":2},{"id":3}]}],"markers":[)";
        for (int i = 0; i < 3000; ++i) {
            // A coarse grid makes many equal distances; a few ids repeat.
            const int wx = static_cast<int>(random() % 41) * 25 - 500;
            const int wy = static_cast<int>(random() % 41) * 25 - 500;
            text += (i ? "," : "") + std::string("{\"id\":") + std::to_string(random() % 2500) +
                    ",\"catId\":" + std::to_string(random() % 4) + ",\"wx\":" + std::to_string(wx) +
                    ",\"wy\":" + std::to_string(wy) + "}";
        }
        text += "]}";
        ASSERT_TRUE(store.databaseOf(source).parse(text, source, {}));
        setAllVisible(store.databaseOf(source), true);
        store.databaseOf(source).categories[1].visible = false;
    }
    for (int i = 0; i < 600; ++i) {
        store.progress.collected.insert((random() % 2 ? "gs:" : "mg:") +
                                        std::to_string(random() % 2500));
    }
    const DataSource sources[] = {DataSource::Gamersky, DataSource::MapGenie, DataSource::Both};
    std::vector<NearbyMarker> rows;
    for (int round = 0; round < 300; ++round) {
        const double x = static_cast<double>(random() % 1200) - 600.0;
        const double y = static_cast<double>(random() % 5) * 25.0;
        const double radius = static_cast<double>(random() % 800);
        const int32_t count = static_cast<int32_t>(random() % 60);
        const DataSource source = sources[round % 3];
        store.nearbyUncollected(source, x, y, radius, count, rows);
        std::vector<std::string> keys;
        for (const NearbyMarker& row : rows) {
            keys.push_back(row.key);
        }
        ASSERT_EQ(keys, referenceNearby(store, source, x, y, radius, count))
            << "round " << round << " at " << x << ", " << y << " radius " << radius;
    }
}

TEST_F(Progress, CountsPerSourceAndTogether) {
    EXPECT_EQ(store.markCollected({"mg:10", "mg:15", "mg:16", "gs:2"}, false), 4);
    const ProgressCounts gs = store.progressCounts(DataSource::Gamersky);
    const ProgressCounts mg = store.progressCounts(DataSource::MapGenie);
    const ProgressCounts both = store.progressCounts(DataSource::Both);
    EXPECT_EQ(gs.collected, 1);
    EXPECT_EQ(gs.total, 2);
    EXPECT_EQ(mg.collected, 2);  // mg:16 has no category
    EXPECT_EQ(mg.total, 8);
    EXPECT_EQ(both.collected, gs.collected + mg.collected);
    EXPECT_EQ(both.total, gs.total + mg.total);
}

}  // namespace
}  // namespace kmap
