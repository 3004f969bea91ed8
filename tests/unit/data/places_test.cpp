#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "data/marker_database.h"
#include "data/places.h"

namespace kmap {
namespace {

Region regionAt(const char* name, double tx, double ty) {
    Region region;
    region.name = name;
    region.tx = tx;
    region.ty = ty;
    return region;
}

Marker markerAt(double tx, double ty, double wx = 0.0, double wy = 0.0) {
    Marker marker;
    marker.tx = tx;
    marker.ty = ty;
    marker.wx = wx;
    marker.wy = wy;
    return marker;
}

TEST(Places, NearestRegionWithinTheReach) {
    // Two places 0.5 apart on a line; the reach is 0.25 (all exact in binary).
    MarkerDatabase database;
    database.regions = {regionAt("West", 0.25, 0.5), regionAt("East", 0.75, 0.5)};
    struct Case {
        double tx;
        double ty;
        int32_t place;
    } const cases[] = {
        {0.25, 0.50, 0},    // on the point
        {0.49, 0.50, 0},    // nearer West
        {0.51, 0.50, 1},    // nearer East
        {0.50, 0.50, 0},    // the boundary: equally near, the region listed first
        {0.00, 0.50, 0},    // exactly at the reach
        {-0.01, 0.50, -1},  // beyond it
        {0.75, 0.76, -1},   // beyond it across the line
        {1.01, 0.50, -1},   // beyond East
        {5.00, -3.0, -1},   // far outside every cell
        {1e300, 0.5, -1},   // a position no cell number fits
        {NAN, 0.5, -1},     // no position
    };
    for (const Case& c : cases) {
        database.markers.push_back(markerAt(c.tx, c.ty));
    }
    assignPlaces(database, 0.25);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(database.markers[i].placeIndex, cases[i].place)
            << "marker at " << cases[i].tx << ", " << cases[i].ty;
    }
}

TEST(Places, RegionsKnowTheirMarkersAndTheirMeanWorldPosition) {
    MarkerDatabase database;
    database.regions = {regionAt("A", 0.2, 0.2), regionAt("B", 0.8, 0.8),
                        regionAt("Empty", 0.5, 0.9)};
    database.markers = {markerAt(0.21, 0.2, 100.0, 10.0), markerAt(0.19, 0.2, 300.0, 30.0),
                        markerAt(0.8, 0.79, -50.0, 5.0), markerAt(0.5, 0.5, 9.0, 9.0)};
    assignPlaces(database, 0.1);
    EXPECT_EQ(database.regions[0].markerCount, 2);
    EXPECT_DOUBLE_EQ(database.regions[0].wx, 200.0);
    EXPECT_DOUBLE_EQ(database.regions[0].wy, 20.0);
    EXPECT_EQ(database.regions[1].markerCount, 1);
    EXPECT_EQ(database.regions[2].markerCount, 0);
    EXPECT_EQ(database.markers[3].placeIndex, -1);
    // Assigning again (a reload) starts the counts afresh.
    assignPlaces(database, 0.1);
    EXPECT_EQ(database.regions[0].markerCount, 2);
}

TEST(Places, TheGridFindsWhatMeasuringEveryRegionFinds) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(-0.1, 1.1);
    for (const double reach : {0.02, 0.1, 0.5, 3.0}) {
        MarkerDatabase database;
        for (int i = 0; i < 60; ++i) {
            database.regions.push_back(regionAt("r", position(random), position(random)));
        }
        for (int i = 0; i < 3000; ++i) {
            database.markers.push_back(markerAt(position(random), position(random)));
        }
        assignPlaces(database, reach);
        for (const Marker& marker : database.markers) {
            int32_t expected = -1;
            double best = reach * reach;
            for (size_t r = 0; r < database.regions.size(); ++r) {
                const double dx = database.regions[r].tx - marker.tx;
                const double dy = database.regions[r].ty - marker.ty;
                if (dx * dx + dy * dy < best || (expected < 0 && dx * dx + dy * dy == best)) {
                    best = dx * dx + dy * dy;
                    expected = static_cast<int32_t>(r);
                }
            }
            ASSERT_EQ(marker.placeIndex, expected) << "reach " << reach;
        }
    }
}

TEST(Places, ADataFileGivesItsMarkersTheirPlacesAtLoad) {
    MarkerDatabase database;
    ASSERT_TRUE(database.parse(
        R"({"regions": [{"name": "Pinecrest", "tx": 0.42, "ty": 0.35}, {"tx": 0.1, "ty": 0.1}],
            "markers": [{"id": 1, "tx": 0.43, "ty": 0.36}, {"id": 2, "tx": 0.1, "ty": 0.1}]})",
        kSourceMapGenie, {}));
    ASSERT_EQ(database.regions.size(), 1u);  // the nameless region is no place
    EXPECT_EQ(database.markers[0].placeIndex, 0);
    EXPECT_EQ(database.markers[1].placeIndex, -1);
}

}  // namespace
}  // namespace kmap
