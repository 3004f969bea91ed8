#include "ui/tracker_layer.h"

#include <gtest/gtest.h>

#include "ui/layers.h"
#include "ui_fixture.h"

namespace kmap {
namespace {

// A state whose MapGenie source has `count` groups, each of one visible category with the
// given counts (total, collected).
std::unique_ptr<OverlayState> stateWithGroups(
    const std::vector<std::pair<int32_t, int32_t>>& counts) {
    auto state = test::makeState();
    state->settings.source = DataSource::MapGenie;
    for (size_t i = 0; i < counts.size(); ++i) {
        const int32_t category =
            test::addCategory(*state, kSourceMapGenie, counts[i].first, counts[i].second);
        test::addGroup(*state, kSourceMapGenie, u"Group " + std::u16string(1, u'A' + i), 0x204080,
                       {category});
    }
    return state;
}

TEST(TrackerLayout, RowsThatFitTheHeight) {
    struct Case {
        float height;
        size_t groups;
        int32_t maxRows;
        int32_t shown;
        bool more;
        float boxHeight;
    };
    const Case cases[] = {
        {600, 3, 12, 3, false, 3 * 24 + 54},
        {600, 12, 12, 12, false, 12 * 24 + 54},
        {600, 13, 12, 11, true, 12 * 24 + 54},
        {300, 2, 2, 2, false, 2 * 24 + 54},
        {300, 5, 2, 1, true, 2 * 24 + 54},
        {100, 4, 1, 0, true, 1 * 24 + 54},  // never fewer than one row
        {1080, 40, 12, 11, true, 12 * 24 + 54},
    };
    Settings settings;
    for (const Case& c : cases) {
        const TrackerLayout layout = trackerLayout(1920, c.height, settings, c.groups);
        EXPECT_EQ(layout.maxRows, c.maxRows) << c.height << " " << c.groups;
        EXPECT_EQ(layout.shown, c.shown) << c.height << " " << c.groups;
        EXPECT_EQ(layout.more, c.more) << c.height << " " << c.groups;
        EXPECT_FLOAT_EQ(layout.rect.height(), c.boxHeight) << c.height << " " << c.groups;
        EXPECT_FLOAT_EQ(layout.rect.width(), 292);
    }
}

TEST(TrackerLayout, CornersAndCustomPlace) {
    struct Case {
        const char* name;
        int32_t corner;
        float trackerX, trackerY;
        float height;
        float x, y;
    };
    // Three groups: 3 x 24 + 54 = 126 DIPs high.
    const Case cases[] = {
        {"top left", 0, -1, -1, 1080, 22, 58},
        {"top right starts lower", 1, -1, -1, 1080, 1920 - 292 - 22, 200},
        {"bottom left keeps 64 free below", 2, -1, -1, 1080, 22, 1080 - 126 - 64},
        {"bottom right", 3, -1, -1, 1080, 1606, 890},
        {"bottom corner never above 58", 3, -1, -1, 150, 1606, 58},
        {"corner above 3 clamps", 7, -1, -1, 1080, 1606, 890},
        {"negative corner clamps", -2, -1, -1, 1080, 22, 58},
        {"custom place", 1, 300, 400, 1080, 300, 400},
        {"custom x far right clamps into the view", 1, 5000, 100, 1080, 1628, 100},
        {"custom y far down clamps", 1, 10, 5000, 1080, 10, 1080 - 126},
        {"only one of the pair set: the corner", 0, 300, -1, 1080, 22, 58},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.tracker_corner = c.corner;
        settings.tracker_x = c.trackerX;
        settings.tracker_y = c.trackerY;
        const Rect rect = trackerLayout(1920, c.height, settings, 3).rect;
        EXPECT_FLOAT_EQ(rect.left, c.x) << c.name;
        EXPECT_FLOAT_EQ(rect.top, c.y) << c.name;
    }
    // A view narrower than the tracker puts a custom place at 0.
    Settings settings;
    settings.tracker_x = 100;
    settings.tracker_y = 0;
    EXPECT_FLOAT_EQ(trackerLayout(200, 1080, settings, 3).rect.left, 0);
}

TEST(TrackerGroups, VisibleCountsAndStableThreeClassOrder) {
    auto state = test::makeState();
    state->settings.source = DataSource::Both;
    // Gamersky: a complete group, a group in progress whose second category is hidden, and a
    // group whose only category is hidden.
    const int32_t gsDone = test::addCategory(*state, kSourceGamersky, 3, 5);  // more than total
    test::addGroup(*state, kSourceGamersky, u"Done", 0x111111, {gsDone});
    const int32_t gsEmpty = test::addCategory(*state, kSourceGamersky, 0, 0);
    const int32_t gsHalf = test::addCategory(*state, kSourceGamersky, 4, 2);
    const int32_t gsHiddenToo = test::addCategory(*state, kSourceGamersky, 10, 0, false);
    test::addGroup(*state, kSourceGamersky, u"Half", 0x222222, {gsEmpty, gsHalf, gsHiddenToo});
    const int32_t gsHidden = test::addCategory(*state, kSourceGamersky, 6, 1, false);
    test::addGroup(*state, kSourceGamersky, u"Hidden", 0x333333, {gsHidden});
    // MapGenie: not started, then in progress.
    const int32_t mgNone = test::addCategory(*state, kSourceMapGenie, 2, 0);
    test::addGroup(*state, kSourceMapGenie, u"None", 0x444444, {mgNone});
    const int32_t mgSome = test::addCategory(*state, kSourceMapGenie, 8, 1);
    test::addGroup(*state, kSourceMapGenie, u"Some", 0x555555, {mgSome});

    TrackerGroups groups;
    collectTrackerGroups(state->markers, DataSource::Both, groups);
    struct Expected {
        int32_t source, group, icon, done, total;
    };
    const Expected expected[] = {
        {kSourceGamersky, 1, gsHalf, 2, 4},  // in progress, Gamersky first
        {kSourceMapGenie, 1, mgSome, 1, 8},
        {kSourceMapGenie, 0, mgNone, 0, 2},  // not started
        {kSourceGamersky, 0, gsDone, 3, 3},  // complete, collected capped at the total
    };
    ASSERT_EQ(groups.groups.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TrackerGroup& g = groups.groups[i];
        EXPECT_EQ(g.source, expected[i].source) << i;
        EXPECT_EQ(g.groupIndex, expected[i].group) << i;
        EXPECT_EQ(g.iconCategory, expected[i].icon) << i;
        EXPECT_EQ(g.done, expected[i].done) << i;
        EXPECT_EQ(g.total, expected[i].total) << i;
    }
    EXPECT_EQ(groups.done, 6);
    EXPECT_EQ(groups.total, 17);

    collectTrackerGroups(state->markers, DataSource::MapGenie, groups);
    ASSERT_EQ(groups.groups.size(), 2u);
    EXPECT_EQ(groups.total, 10);
    state->markers.databaseOf(kSourceMapGenie).loaded = false;
    collectTrackerGroups(state->markers, DataSource::MapGenie, groups);
    EXPECT_TRUE(groups.groups.empty());
    EXPECT_EQ(groups.total, 0);
}

TEST(Tracker, PanelTitleSummaryAndRows) {
    auto state = stateWithGroups({{4, 1}, {3, 3}});
    state->viewWidth = 1920;
    state->viewHeight = 1080;
    state->settings.tracker_corner = 0;
    drawTracker(*state, *state);
    const float x = 22;
    const float y = 58;
    EXPECT_EQ(state->trackerRect, (Rect{x, y, x + 292, y + 2 * 24 + 54}));
    test::expandPins(state->drawList);
    const DrawList& list = state->drawList;
    EXPECT_EQ(test::textsOf(list),
              (std::vector<std::string>{"COLLECTION TRACKER", "3 left  ·  4/7 shown", "Group A",
                                        "3 left · 1/4", "Group B", "✓ 3/3"}));
    const auto& commands = list.commands();
    EXPECT_EQ(commands[0].kind, DrawKind::FillRoundedRect);
    EXPECT_FLOAT_EQ(commands[1].color.g, 232 / 255.0f);  // cyan border: no drag highlight
    EXPECT_FLOAT_EQ(commands[1].strokeWidth, 1.2f);

    const DrawCommand* title = test::findText(list, u"COLLECTION TRACKER");
    EXPECT_EQ(title->rect(), (Rect{x + 12, y + 6, x + 280, y + 22}));
    const DrawCommand* summary = test::findText(list, u"3 left  ·  4/7 shown");
    EXPECT_EQ(summary->style, TextStyle::Centered);
    EXPECT_EQ(summary->rect(), (Rect{x + 12, y + 22, x + 280, y + 40}));

    // Row 0, in progress: full-strength pin, bright name, gold count, bar in the group colour.
    const float top0 = y + 46;
    const DrawCommand* name0 = test::findText(list, u"Group A");
    EXPECT_EQ(name0->rect(), (Rect{x + 34, top0, x + 280 - 108, top0 + 20}));
    EXPECT_EQ(name0->textOptions, kTextClip);
    EXPECT_FLOAT_EQ(name0->color.r, 232 / 255.0f);
    const DrawCommand* count0 = test::findText(list, u"3 left · 1/4");
    EXPECT_EQ(count0->rect(), (Rect{x + 280 - 104, top0, x + 280, top0 + 20}));
    EXPECT_EQ(count0->textOptions, kTextClip);
    EXPECT_FLOAT_EQ(count0->color.g, 209 / 255.0f);
    const DrawCommand& back0 = *(count0 + 1);
    ASSERT_EQ(back0.kind, DrawKind::FillRect);
    EXPECT_EQ(back0.rect(), (Rect{x + 34, top0 + 20, x + 280, top0 + 22}));
    const DrawCommand& bar0 = *(count0 + 2);
    ASSERT_EQ(bar0.kind, DrawKind::FillRect);
    EXPECT_FLOAT_EQ(bar0.x1, x + 34 + (280 - 12 - 22) * 0.25f);
    EXPECT_FLOAT_EQ(bar0.color.b, 0x80 / 255.0f);
    const DrawCommand& pin0 = *(name0 - 2);  // no atlas: dark disc, then the coloured disc
    EXPECT_EQ(pin0.kind, DrawKind::FillCircle);
    EXPECT_FLOAT_EQ(pin0.x0, x + 12 + 8);
    EXPECT_FLOAT_EQ(pin0.y0, top0 + 11);
    EXPECT_FLOAT_EQ(pin0.radius, 7 + 1.6f);
    EXPECT_FLOAT_EQ(pin0.color.a, 0.88f);

    // Row 1, complete: pin at 45 %, dim name, teal tick count and a full teal bar.
    const float top1 = top0 + 24;
    const DrawCommand* name1 = test::findText(list, u"Group B");
    EXPECT_FLOAT_EQ(name1->y0, top1);
    EXPECT_FLOAT_EQ(name1->color.r, 124 / 255.0f);
    EXPECT_FLOAT_EQ((name1 - 2)->color.a, 0.45f * 0.88f);
    const DrawCommand* count1 = test::findText(list, u"✓ 3/3");
    EXPECT_FLOAT_EQ(count1->color.g, 217 / 255.0f);
    const DrawCommand& bar1 = *(count1 + 2);
    EXPECT_FLOAT_EQ(bar1.x1, x + 280);
    EXPECT_FLOAT_EQ(bar1.color.g, 217 / 255.0f);
}

TEST(Tracker, ThirteenGroupsShowElevenRowsAndTheMoreLine) {
    std::vector<std::pair<int32_t, int32_t>> counts(13, {5, 1});
    auto state = stateWithGroups(counts);
    state->viewHeight = 600;
    drawTracker(*state, *state);
    EXPECT_FLOAT_EQ(state->trackerRect.height(), 342);
    const auto texts = test::textsOf(state->drawList);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "+ 2 more groups (see Filters)");
    EXPECT_EQ(texts.size(), 2u + 11u * 2u + 1u);
    const DrawCommand* more = test::findText(state->drawList, u"+ 2 more groups (see Filters)");
    const float top = state->trackerRect.top + 46 + 11 * 24;
    EXPECT_EQ(more->rect(),
              (Rect{state->trackerRect.left + 12, top, state->trackerRect.left + 280, top + 22}));

    // Twelve fit without a more line.
    auto twelve = stateWithGroups(std::vector<std::pair<int32_t, int32_t>>(12, {5, 1}));
    twelve->viewHeight = 600;
    drawTracker(*twelve, *twelve);
    EXPECT_EQ(test::textsOf(twelve->drawList).size(), 2u + 12u * 2u);
}

TEST(Tracker, DragHighlightOnlyWithTheMenuOutsideThePanel) {
    struct Case {
        const char* name;
        bool menuOpen;
        float mouseX, mouseY;
        bool highlighted;
    };
    // The tracker in the top-left corner: (22, 58) to (314, 136); the menu over its left half.
    const Case cases[] = {
        {"menu open, mouse on the tracker", true, 200, 100, true},
        {"menu open, mouse on the tracker's edge", true, 314, 136, true},
        {"menu open, mouse on the menu over the tracker", true, 50, 100, false},
        {"menu open, mouse elsewhere", true, 600, 600, false},
        {"menu closed", false, 200, 100, false},
    };
    for (const Case& c : cases) {
        auto state = stateWithGroups({{4, 1}});
        state->settings.tracker_corner = 0;
        state->menuOpen = c.menuOpen;
        state->menuRect = Rect{0, 0, 100, 1080};
        state->mouseX = c.mouseX;
        state->mouseY = c.mouseY;
        drawTracker(*state, *state);
        const DrawCommand& border = state->drawList.commands()[1];
        EXPECT_FLOAT_EQ(border.strokeWidth, c.highlighted ? 2.0f : 1.2f) << c.name;
        EXPECT_FLOAT_EQ(border.color.r, c.highlighted ? 1.0f : 56 / 255.0f) << c.name;
        EXPECT_EQ(test::textsOf(state->drawList)[0],
                  c.menuOpen ? "TRACKER  ·  drag to move" : "COLLECTION TRACKER")
            << c.name;
    }
}

TEST(Tracker, NothingToTrackDrawsNothing) {
    auto state = stateWithGroups({{4, 1}});
    state->markers.databaseOf(kSourceMapGenie).categories.back().visible = false;
    state->trackerRect = Rect{1, 2, 3, 4};
    drawTracker(*state, *state);
    EXPECT_EQ(state->drawList.size(), 0u);
    EXPECT_EQ(state->trackerRect, (Rect{1, 2, 3, 4})) << "drawFrame zeroes it, not the layer";
}

// The counts shown follow the categories' counters, which the marker store keeps as progress
// changes: marking a marker collected shows at once, without any count over the markers.
TEST(Tracker, CountsFollowProgressChanges) {
    auto state = stateWithGroups({{2, 0}});
    const int32_t category =
        static_cast<int32_t>(state->markers.databaseOf(kSourceMapGenie).categories.size()) - 1;
    const MarkerRef first = test::addMarker(*state, kSourceMapGenie, 0, 0, category);
    test::addMarker(*state, kSourceMapGenie, 5, 0, category);
    drawFrame(*state, PlayerState{}, 1920, 1080);
    EXPECT_NE(test::findText(state->drawList, u"2 left  ·  0/2 shown"), nullptr);
    ASSERT_EQ(state->markers.markCollected({state->markers.marker(first)->key}, false), 1);
    drawFrame(*state, PlayerState{}, 1920, 1080);
    EXPECT_NE(test::findText(state->drawList, u"1 left  ·  1/2 shown"), nullptr);
    EXPECT_NE(test::findText(state->drawList, u"1 left · 1/2"), nullptr);
}

}  // namespace
}  // namespace kmap
