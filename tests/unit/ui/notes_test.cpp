// Notes as the overlay shows them: the mark on a noted pin, the note line and button on the
// card, and the search over note texts. All of it only with marker_notes on.

#include <gtest/gtest.h>

#include "ui/frame.h"
#include "ui/layers.h"
#include "ui/pins_layer.h"
#include "model/search.h"
#include "ui_fixture.h"

namespace kmap {
namespace {

size_t circlesOfColor(const DrawList& list, uint32_t rgb) {
    const Color wanted = colorOf(rgb, 1.0f);
    size_t count = 0;
    for (const DrawCommand& c : list.commands()) {
        if (c.kind == DrawKind::FillCircle && c.color.r == wanted.r && c.color.g == wanted.g &&
            c.color.b == wanted.b) {
            ++count;
        }
    }
    return count;
}

TEST(Notes, ANotedPinCarriesAMarkAndTheCardShowsTheNote) {
    auto state = test::makeState();
    const MarkerRef noted = test::addMarker(*state, kSourceMapGenie, 300, 200);
    test::addMarker(*state, kSourceMapGenie, 400, 200);
    const MarkerRef plain = test::addMarker(*state, kSourceGamersky, 500, 200);
    ASSERT_TRUE(state->markers.notes.set(markerKey(kSourceMapGenie, 1), "locked until chapter 3"));
    const PlayerState player = test::playerAt(0, 0);
    drawFrame(*state, player, 1920.0f, 1080.0f);
    EXPECT_EQ(circlesOfColor(state->drawList, kNoteMarkColor), 0u);  // off

    state->settings.marker_notes = true;
    drawFrame(*state, player, 1920.0f, 1080.0f);
    EXPECT_EQ(circlesOfColor(state->drawList, kNoteMarkColor), 1u);

    state->pinned = noted;
    state->menuOpen = true;
    drawFrame(*state, player, 1920.0f, 1080.0f);
    EXPECT_NE(test::findText(state->drawList, u"Note: locked until chapter 3"), nullptr);
    EXPECT_NE(test::findText(state->drawList, u"Edit Note (E)"), nullptr);
    EXPECT_EQ(circlesOfColor(state->drawList, kNoteMarkColor), 1u);  // the pinned pin's mark
    state->pinned = plain;
    drawFrame(*state, player, 1920.0f, 1080.0f);
    EXPECT_NE(test::findText(state->drawList, u"Add Note (E)"), nullptr);
    EXPECT_EQ(test::findText(state->drawList, u"Note: locked until chapter 3"), nullptr);
}

TEST(Notes, TheSearchFindsNoteTextRankedLikeADescription) {
    auto state = test::makeState();
    const MarkerRef titled = test::addMarker(*state, kSourceMapGenie, 900, 0, 0, u"Boat ramp");
    MarkerDatabase& database = state->markers.databaseOf(kSourceMapGenie);
    database.markers[0].titleLower = "boat ramp";
    const MarkerRef described = test::addMarker(*state, kSourceMapGenie, 50, 0);
    database.markers[1].desc = "take the BOAT";
    const MarkerRef noted = test::addMarker(*state, kSourceGamersky, 10, 0);
    const MarkerRef far = test::addMarker(*state, kSourceMapGenie, 700, 0);
    state->markers.notes.set(markerKey(kSourceGamersky, 1), "needs the Boat");
    state->markers.notes.set(markerKey(kSourceMapGenie, 3), "boat later");
    state->markers.notes.set("mg:999", "boat for a marker no longer in the data");
    state->markers.indexNotes();
    std::vector<MarkerRef> out;
    searchMarkers(state->markers, DataSource::Both, u"boat", false, 0.0, 0.0, kSearchResultLimit,
                  u"", out, SearchExtras{false, true});
    const std::vector<MarkerRef> expected{titled, noted, described, far};
    EXPECT_EQ(out, expected);
    searchMarkers(state->markers, DataSource::Both, u"boat", false, 0.0, 0.0, kSearchResultLimit,
                  u"", out);
    EXPECT_EQ(out, (std::vector<MarkerRef>{titled, described}));
}

}  // namespace
}  // namespace kmap
