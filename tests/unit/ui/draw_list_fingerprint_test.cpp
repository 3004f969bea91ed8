// With cluster_pins and the route off, a frame draws exactly what it drew before either existed:
// the fingerprints below were taken from the frames of the build without them (a frame of the
// open map with crowded, collected, hidden, hovered and pinned pins, banner and tracker, and one
// of the closed map with the nearby HUD). Pins are taken in the shapes they stand for, as the
// fingerprints were taken before a pin became one command.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "ui/frame.h"
#include "ui_fixture.h"

namespace kmap {
namespace {

uint64_t fingerprint(const DrawList& list) {
    uint64_t hash = 0xCBF29CE484222325ull;
    auto add = [&hash](uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
        }
    };
    // To 1/1024: the last bits of the maths functions may differ between C libraries.
    auto addFloat = [&add](float value) {
        add(static_cast<uint64_t>(std::llround(static_cast<double>(value) * 1024.0)));
    };
    for (const DrawCommand& c : list.commands()) {
        add(static_cast<uint64_t>(c.kind) | static_cast<uint64_t>(c.style) << 8 |
            static_cast<uint64_t>(c.atlas) << 16 | static_cast<uint64_t>(c.textOptions) << 24);
        for (const float f :
             {c.color.r, c.color.g, c.color.b, c.color.a, c.x0, c.y0, c.x1, c.y1, c.radius,
              c.strokeWidth, c.source.left, c.source.top, c.source.right, c.source.bottom}) {
            addFloat(f);
        }
        for (const char16_t unit : list.textOf(c)) {
            add(unit);
        }
    }
    return hash;
}

// A crowded map: a 30 x 20 block of pins 9 m apart, some collected, one hovered, one pinned.
std::unique_ptr<OverlayState> crowdedMap() {
    auto state = test::makeState(1.0f);
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 30; ++column) {
            test::addMarker(*state, column % 3 == 0 ? kSourceMapGenie : kSourceGamersky,
                            300.0 + 9.0 * column, 200.0 + 9.0 * row, row % 7 == 6 ? 1 : 0);
        }
    }
    state->markers.progress.collected.insert(markerKey(kSourceGamersky, 5));
    state->hovered = MarkerRef{kSourceGamersky, 12};
    state->pinned = MarkerRef{kSourceMapGenie, 40};
    state->mouseX = 400.0f;
    state->mouseY = 300.0f;
    return state;
}

TEST(DrawListFingerprint, BothSettingsOffDrawTheFramesOfBefore) {
    auto state = crowdedMap();
    const PlayerState player = test::playerAt(420.0, 260.0);
    drawFrame(*state, player, 1920.0f, 1080.0f);
    test::expandPins(state->drawList);
    const uint64_t openMap = fingerprint(state->drawList);
    const size_t openCommands = state->drawList.size();

    state->mapView.open = false;
    state->settings.show_nearby_hud = true;
    drawFrame(*state, player, 1920.0f, 1080.0f);
    test::expandPins(state->drawList);
    const uint64_t closedMap = fingerprint(state->drawList);

    EXPECT_EQ(openCommands, 1107u);
    // The pinned card is as tall as its short guide text, its header reaches the right edge
    // without a close button, and the hovered label is drawn after it.
    EXPECT_EQ(openMap, 10460898821589157358ull);
    EXPECT_EQ(closedMap, 11452993353049866366ull);
}

// With show_places, tracker_by and marker_notes at their defaults, markers that belong to places
// and carry notes draw the frames of the build before places and notes existed: the open map
// with the menu's Filters tab and a pinned card, and the Search tab with results.
TEST(DrawListFingerprint, PlacesAndNotesAtTheirDefaultsDrawTheFramesOfBefore) {
    auto state = crowdedMap();
    for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
        MarkerDatabase& database = state->markers.databaseOf(source);
        test::addGroup(*state, source, u"Banks", 0x33AA77, {0, 1});
        for (const char16_t* name : {u"Pinecrest", u"Harbour"}) {
            Region region;
            region.displayName = name;
            database.regions.push_back(region);
        }
        for (size_t i = 0; i < database.markers.size(); ++i) {
            database.markers[i].placeIndex = static_cast<int32_t>(i % 3) - 1;
        }
    }
    // Notes on the pinned marker, a drawn pin and a marker the data no longer holds, each
    // holding the search's query.
    for (const std::string& key :
         {markerKey(kSourceMapGenie, 41), markerKey(kSourceGamersky, 3), std::string("mg:99999")}) {
        ASSERT_TRUE(state->markers.notes.set(key, "vault key under the mat"));
    }
    state->markers.indexNotes();
    const PlayerState player = test::playerAt(420.0, 260.0);
    state->menuOpen = true;
    drawFrame(*state, player, 1920.0f, 1080.0f);
    test::expandPins(state->drawList);
    const uint64_t filters = fingerprint(state->drawList);

    state->menuTab = MenuTab::Search;
    state->searchText = u"vault";
    state->searchDirty = true;
    drawFrame(*state, player, 1920.0f, 1080.0f);
    test::expandPins(state->drawList);
    const uint64_t search = fingerprint(state->drawList);

    EXPECT_EQ(filters, 11178408812936027829ull);
    EXPECT_EQ(search, 5501580632543836583ull);
}

}  // namespace
}  // namespace kmap
