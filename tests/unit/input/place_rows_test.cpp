// The Filters tab's Places section: a click on a place shows only its markers, a second click
// (or one on the header) every place again.

#include <gtest/gtest.h>

#include "input_fixture.h"
#include "ui/menu_panel.h"
#include "model/menu_list.h"
#include "model/places.h"

namespace kmap::test {
namespace {

struct PlaceRows : InputTest {
    PlaceRows() {
        state->settings.show_places = true;
        state->settings.source = DataSource::MapGenie;
        state->menuOpen = true;
        MarkerDatabase& database = state->markers.databaseOf(kSourceMapGenie);
        for (const char16_t* name : {u"Pinecrest", u"Harbour"}) {
            Region region;
            region.displayName = name;
            database.regions.push_back(region);
        }
        for (int32_t place : {0, 0, 1, kElsewhere}) {
            const MarkerRef ref = addMarker(*state, kSourceMapGenie, 100, 100);
            database.markers[static_cast<size_t>(ref.index)].placeIndex = place;
        }
        draw();
    }
    void draw() {
        updatePlaceTally(*state);
        buildMenuRows(*state, player);
        state->drawList.clear();
        state->buttonHits.clear();
        drawMenuPanel(*state, *state, player);
    }
    // Clicks the row showing `place` (kPlacesHeader for the header); false without one.
    bool clickRow(int32_t place) {
        for (size_t i = 0; i < state->menuRows.size(); ++i) {
            const MenuRow& row = state->menuRows[i];
            if (row.kind == RowKind::PlaceRow && row.placeIndex == place) {
                const Rect& list = state->menuListRect;
                input.mouseDown(
                    *state, bridge, player, list.left + 40,
                    list.top + kMenuRowHeight * (static_cast<float>(i) + 0.5f) - state->menuScroll);
                draw();
                return true;
            }
        }
        return false;
    }
};

TEST_F(PlaceRows, AClickFiltersByPlaceAndAgainShowsAll) {
    EXPECT_NE(findText(state->drawList, u"Places"), nullptr);
    ASSERT_TRUE(clickRow(1));
    EXPECT_TRUE(state->places.filter.names(kSourceMapGenie, 1));
    ASSERT_TRUE(clickRow(kElsewhere));
    EXPECT_TRUE(state->places.filter.names(kSourceMapGenie, kElsewhere));
    ASSERT_TRUE(clickRow(kElsewhere));
    EXPECT_FALSE(state->places.filter.on);
    ASSERT_TRUE(clickRow(0));
    EXPECT_TRUE(state->places.filter.on);
    ASSERT_TRUE(clickRow(kPlacesHeader));
    EXPECT_FALSE(state->places.filter.on);

    // With both sources each place row says whose it is, as the group rows do.
    state->settings.source = DataSource::Both;
    draw();
    EXPECT_NE(findText(state->drawList, u"Pinecrest [MG]"), nullptr);
    state->settings.source = DataSource::MapGenie;

    // Off, the section is not listed and the filter goes with it.
    ASSERT_TRUE(clickRow(0));
    input.runCommand(*state, bridge, player, CommandId::ShowPlaces);
    EXPECT_FALSE(state->places.filter.on);
    draw();
    EXPECT_FALSE(clickRow(kPlacesHeader));
}

}  // namespace
}  // namespace kmap::test
