#include "model/places.h"

#include <gtest/gtest.h>

#include "ui/frame.h"
#include "ui/layers.h"
#include "model/route.h"
#include "model/search.h"
#include "ui/tracker_layer.h"
#include "ui_fixture.h"

namespace kmap {
namespace {

// Two places per source ("Pinecrest" and "Harbour"): markers are added to a place or to none.
struct PlacesFixture {
    std::unique_ptr<OverlayState> state = test::makeState();

    PlacesFixture() {
        state->settings.show_places = true;
        for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
            MarkerDatabase& database = state->markers.databaseOf(source);
            for (const char* name : {"Pinecrest", "Harbour"}) {
                Region region;
                region.name = name;
                region.displayName = toWide(name);
                database.regions.push_back(region);
            }
        }
    }

    MarkerRef add(int32_t source, int32_t place, double wx, double wy, int32_t category = 0) {
        const MarkerRef ref = test::addMarker(*state, source, wx, wy, category);
        marker(ref).placeIndex = place;
        return ref;
    }
    Marker& marker(MarkerRef ref) {
        return state->markers.databaseOf(ref.source).markers[static_cast<size_t>(ref.index)];
    }
    void collect(MarkerRef ref) { state->markers.progress.collected.insert(marker(ref).key); }
    void uncollect(MarkerRef ref) { state->markers.progress.collected.erase(marker(ref).key); }
};

TEST(Places, CountsPerPlaceAddUpToTheShownMarkers) {
    PlacesFixture f;
    f.add(kSourceMapGenie, 0, 300, 200);
    f.add(kSourceMapGenie, 0, 310, 200);
    f.add(kSourceMapGenie, 0, 320, 200, 1);  // hidden category: not counted
    f.add(kSourceMapGenie, 1, 330, 200);
    f.add(kSourceMapGenie, kElsewhere, 340, 200);
    f.add(kSourceGamersky, 1, 350, 200);
    f.collect(f.add(kSourceMapGenie, 0, 360, 200));
    updatePlaceTally(*f.state);
    const PlaceTally& tally = f.state->places.tally;
    EXPECT_EQ(placeCounts(tally, kSourceMapGenie, 0).total, 3);
    EXPECT_EQ(placeCounts(tally, kSourceMapGenie, 0).collected, 1);
    EXPECT_EQ(placeCounts(tally, kSourceMapGenie, 1).total, 1);
    EXPECT_EQ(placeCounts(tally, kSourceMapGenie, kElsewhere).total, 1);
    EXPECT_EQ(placeCounts(tally, kSourceGamersky, 1).total, 1);
    EXPECT_EQ(placeCounts(tally, kSourceGamersky, 0).total, 0);
    EXPECT_EQ(placeCounts(tally, kSourceMapGenie, 7).total, 0);  // no such place

    // With the whole map in view, the counts add up to the pins drawn.
    drawFrame(*f.state, test::playerAt(0, 0), 1920.0f, 1080.0f);
    int32_t total = 0;
    for (const int32_t source : {kSourceGamersky, kSourceMapGenie}) {
        for (const int32_t place : {0, 1, kElsewhere}) {
            total += placeCounts(tally, source, place).total;
        }
    }
    EXPECT_EQ(static_cast<size_t>(total), f.state->pinHits.size());

    // Showing the hidden category counts it in its place.
    f.state->markers.databaseOf(kSourceMapGenie).categories[1].visible = true;
    updatePlaceTally(*f.state);
    EXPECT_EQ(placeCounts(tally, kSourceMapGenie, 0).total, 4);
}

TEST(Places, ThePlaceFilterAndTheCategoryFiltersCombine) {
    PlacesFixture f;
    const MarkerRef shown = f.add(kSourceMapGenie, 0, 300, 200);
    f.add(kSourceMapGenie, 0, 310, 200, 1);  // in the place, hidden category
    f.add(kSourceMapGenie, 1, 320, 200);     // visible category, other place
    f.add(kSourceGamersky, 0, 330, 200);     // the other source's place of the same index
    const MarkerRef elsewhere = f.add(kSourceMapGenie, kElsewhere, 340, 200);
    const PlayerState player = test::playerAt(0, 0);

    togglePlaceFilter(*f.state, kSourceMapGenie, 0);
    drawFrame(*f.state, player, 1920.0f, 1080.0f);
    ASSERT_EQ(f.state->pinHits.size(), 1u);
    EXPECT_EQ(f.state->pinHits[0].index, shown.index);
    EXPECT_TRUE(routeStopAllowed(*f.state, shown));
    EXPECT_FALSE(routeStopAllowed(*f.state, elsewhere));  // the route stays within the place

    // The clusters take the same set.
    f.state->settings.cluster_pins = true;
    drawFrame(*f.state, player, 1920.0f, 1080.0f);
    EXPECT_EQ(f.state->pinHits.size() + f.state->clusteredPins, 1u);
    f.state->settings.cluster_pins = false;

    togglePlaceFilter(*f.state, kSourceMapGenie, kElsewhere);
    drawFrame(*f.state, player, 1920.0f, 1080.0f);
    ASSERT_EQ(f.state->pinHits.size(), 1u);
    EXPECT_EQ(f.state->pinHits[0].index, elsewhere.index);
    // The banner names the place shown.
    bool said = false;
    for (const std::string& text : test::textsOf(f.state->drawList)) {
        said = said || text.find("Place filter: Elsewhere") != std::string::npos;
    }
    EXPECT_TRUE(said);

    // The same place again shows every place.
    togglePlaceFilter(*f.state, kSourceMapGenie, kElsewhere);
    EXPECT_FALSE(f.state->places.filter.on);
    drawFrame(*f.state, player, 1920.0f, 1080.0f);
    EXPECT_EQ(f.state->pinHits.size(), 4u);
}

TEST(Places, CollectingAPlacesLastMarkerToastsOncePerPlace) {
    PlacesFixture f;
    const MarkerRef a = f.add(kSourceMapGenie, 0, 300, 200);
    const MarkerRef b = f.add(kSourceMapGenie, 0, 310, 200);
    const MarkerRef hidden = f.add(kSourceMapGenie, 1, 320, 200, 1);
    f.add(kSourceMapGenie, 1, 330, 200);
    updatePlaceTally(*f.state);
    f.collect(a);
    updatePlaceTally(*f.state);
    EXPECT_TRUE(f.state->toastText.empty());
    f.collect(b);
    updatePlaceTally(*f.state);
    EXPECT_EQ(toNarrow(f.state->toastText), "Pinecrest: all 2 collected");

    // Not again for the same place, and not when hiding a category completes one.
    f.state->toastText.clear();
    f.uncollect(b);
    updatePlaceTally(*f.state);
    f.collect(b);
    updatePlaceTally(*f.state);
    EXPECT_TRUE(f.state->toastText.empty());
    f.collect(hidden);  // hidden category: Harbour's shown marker is still open
    f.state->markers.databaseOf(kSourceMapGenie).categories[0].visible = false;
    f.state->markers.databaseOf(kSourceMapGenie).categories[1].visible = true;
    updatePlaceTally(*f.state);
    EXPECT_TRUE(f.state->toastText.empty());

    // Off, progress by place says nothing.
    PlacesFixture off;
    off.state->settings.show_places = false;
    const MarkerRef only = off.add(kSourceMapGenie, 1, 300, 200);
    updatePlaceTally(*off.state);
    off.collect(only);
    updatePlaceTally(*off.state);
    EXPECT_TRUE(off.state->toastText.empty());
}

TEST(Places, TheSearchFindsAPlacesMarkersAfterTitleMatches) {
    PlacesFixture f;
    const MarkerRef far = f.add(kSourceMapGenie, 0, 900, 0);
    const MarkerRef near = f.add(kSourceMapGenie, 0, 10, 0);
    f.add(kSourceMapGenie, 1, 5, 0);
    MarkerDatabase& database = f.state->markers.databaseOf(kSourceMapGenie);
    database.markers[2].desc = "a ride from pinecrest";  // a description match
    // A title that holds the query, far away, still comes before the place's markers.
    const MarkerRef titled = test::addMarker(*f.state, kSourceMapGenie, 5000, 0, 0, u"Pinecrest");
    database.markers[static_cast<size_t>(titled.index)].titleLower = "pinecrest sign";
    std::vector<MarkerRef> out;
    searchMarkers(f.state->markers, DataSource::Both, u"PINECREST", false, 0.0, 0.0,
                  kSearchResultLimit, u"", out, SearchExtras{true});
    const std::vector<MarkerRef> expected{titled, near, far, MarkerRef{kSourceMapGenie, 2}};
    EXPECT_EQ(out, expected);
    searchMarkers(f.state->markers, DataSource::Both, u"pinecrest", false, 0.0, 0.0,
                  kSearchResultLimit, u"", out);
    EXPECT_EQ(out.size(), 2u);  // without places: the title and the description
}

TEST(Places, TheTrackerByPlaceListsTheNearestPlacesFirst) {
    PlacesFixture f;
    f.state->settings.tracker_by = kTrackerByPlace;
    f.state->settings.source = DataSource::MapGenie;
    f.add(kSourceMapGenie, 0, 1000, 0);
    f.add(kSourceMapGenie, 1, 100, 0);
    f.add(kSourceMapGenie, kElsewhere, 0, 0);
    f.add(kSourceGamersky, 0, 0, 0);  // source not shown
    MarkerDatabase& database = f.state->markers.databaseOf(kSourceMapGenie);
    database.regions[0].wx = 1000;
    database.regions[1].wx = 100;
    f.state->places.originX = 900;  // nearer Pinecrest
    updatePlaceTally(*f.state);
    TrackerGroups rows;
    collectTrackerPlaces(*f.state, rows);
    ASSERT_EQ(rows.groups.size(), 3u);
    EXPECT_EQ(rows.groups[0].groupIndex, 0);
    EXPECT_EQ(rows.groups[1].groupIndex, 1);
    EXPECT_EQ(rows.groups[2].groupIndex, kElsewhere);
    EXPECT_EQ(rows.total, 3);

    // Drawn with their names, the player's position ordering them.
    drawFrame(*f.state, test::playerAt(120, 0), 1920.0f, 1080.0f);
    const DrawCommand* harbour = test::findText(f.state->drawList, u"Harbour");
    const DrawCommand* pinecrest = test::findText(f.state->drawList, u"Pinecrest");
    ASSERT_NE(harbour, nullptr);
    ASSERT_NE(pinecrest, nullptr);
    EXPECT_LT(harbour->y0, pinecrest->y0);
}

}  // namespace
}  // namespace kmap
