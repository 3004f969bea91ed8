#include "ui/hover_label.h"
#include "ui/pins_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "ui/layers.h"
#include "ui_fixture.h"

namespace kmap {
namespace {

const DrawCommand* findCircleAt(const DrawList& list, float x, float y, DrawKind kind) {
    for (const DrawCommand& command : list.commands()) {
        if (command.kind == kind && std::abs(command.x0 - x) < 0.01f &&
            std::abs(command.y0 - y) < 0.01f) {
            return &command;
        }
    }
    return nullptr;
}

TEST(PinStyle, RadiusFromTheSpanOf100Metres) {
    struct Case {
        float scale;  // DIPs per metre
        float iconScale;
        float radius;
    };
    for (const Case c : {Case{1.0f, 1.0f, 13.5f}, Case{1.0f, 1.5f, 20.25f}, Case{0.01f, 1.0f, 7.5f},
                         Case{0.18f, 1.0f, 12.3f}, Case{0.0001f, 1.0f, 7.5f}}) {
        auto state = test::makeState(c.scale);
        state->settings.icon_scale = c.iconScale;
        EXPECT_NEAR(pinStyle(*state).radius, c.radius, 0.01f) << c.scale;
    }
    auto closed = test::makeState();
    closed->mapView.open = false;
    EXPECT_NEAR(pinStyle(*closed).radius, 12.2954f, 0.001f);  // the 18 DIP fallback
    auto dimmed = test::makeState();
    dimmed->settings.overlay_opacity = 0.8f;
    EXPECT_FLOAT_EQ(pinStyle(*dimmed).alpha, 0.8f);
    dimmed->mapView.dimmed = true;
    EXPECT_FLOAT_EQ(pinStyle(*dimmed).alpha, 0.8f * 0.35f);
}

TEST(PinsLayer, FiltersCullAndSourceOrder) {
    auto state = test::makeState();
    const MarkerRef inside = test::addMarker(*state, kSourceGamersky, 500, 400);
    test::addMarker(*state, kSourceGamersky, 600, 400, 1);   // hidden category
    test::addMarker(*state, kSourceGamersky, -20, 300);      // 20 DIPs outside: kept
    test::addMarker(*state, kSourceGamersky, -30, 300);      // 30 DIPs outside: culled
    test::addMarker(*state, kSourceGamersky, 1940, 1100);    // within the margin
    test::addMarker(*state, kSourceGamersky, 300, 1105);     // beyond the bottom margin
    test::addMarker(*state, kSourceGamersky, 700, 400, -1);  // no category: a cyan disc
    const MarkerRef twin = test::addMarker(*state, kSourceMapGenie, 500, 400);
    drawPinsLayer(*state, *state);
    test::expandPins(state->drawList);
    const auto& hits = state->pinHits;
    ASSERT_EQ(hits.size(), 5u);
    EXPECT_EQ(hits[0].index, inside.index);
    EXPECT_FLOAT_EQ(hits[0].x, 500.0f);
    EXPECT_FLOAT_EQ(hits[0].y, 400.0f);
    EXPECT_EQ(hits[1].index, 2);
    EXPECT_EQ(hits[2].index, 4);
    EXPECT_EQ(hits[3].index, 6);
    EXPECT_EQ(hits[4].source, static_cast<uint32_t>(kSourceMapGenie));
    EXPECT_EQ(hits[4].index, twin.index);
    EXPECT_GE(state->pinHits.capacity(), kPinHitReserve);
    const DrawCommand* disc = findCircleAt(state->drawList, 700, 400, DrawKind::FillCircle);
    ASSERT_NE(disc, nullptr);
    const auto& last = state->drawList.commands().back();  // the MapGenie twin paints last
    EXPECT_FLOAT_EQ(last.color.r, 0x44 / 255.0f);

    state->settings.source = DataSource::MapGenie;
    state->pinHits.clear();
    drawPinsLayer(*state, *state);
    test::expandPins(state->drawList);
    EXPECT_EQ(state->pinHits.size(), 1u);
}

TEST(PinsLayer, CollectedPinsDimAndHideWithTheSetting) {
    auto state = test::makeState();
    test::addMarker(*state, kSourceMapGenie, 500, 400);
    test::addMarker(*state, kSourceMapGenie, 800, 400);
    state->markers.progress.collected.insert(markerKey(kSourceMapGenie, 1));
    drawPinsLayer(*state, *state);
    test::expandPins(state->drawList);
    ASSERT_EQ(state->pinHits.size(), 2u);
    EXPECT_TRUE(state->pinHits[0].collected);
    EXPECT_FALSE(state->pinHits[1].collected);
    const DrawCommand* dimmed = findCircleAt(state->drawList, 500, 400, DrawKind::FillCircle);
    ASSERT_NE(dimmed, nullptr);
    EXPECT_FLOAT_EQ(dimmed->color.a, 0.4f * 0.88f);

    state->settings.hide_collected = true;
    state->pinHits.clear();
    state->drawList.clear();
    drawPinsLayer(*state, *state);
    test::expandPins(state->drawList);
    ASSERT_EQ(state->pinHits.size(), 1u);
    EXPECT_EQ(state->pinHits[0].index, 1);
}

TEST(PinsLayer, HoveredPinWithLabel) {
    auto state = test::makeState();
    const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, 500, 400, 0, u"Vault");
    state->hovered = ref;
    drawPinsLayer(*state, *state);
    drawHoverLabel(*state, *state);
    test::expandPins(state->drawList);
    ASSERT_EQ(state->pinHits.size(), 1u);
    const auto& commands = state->drawList.commands();
    ASSERT_FALSE(commands.empty());
    const DrawCommand& label = commands.back();
    ASSERT_EQ(label.kind, DrawKind::Text);
    EXPECT_EQ(state->drawList.textOf(label), u"[Bank] Vault");
    // 12 units: 12 x 11.5 + 22 = 160 wide, ending 10 DIPs above the 13.5 DIP pin.
    EXPECT_NEAR(label.x0, 420.0f, 0.001f);
    EXPECT_NEAR(label.y0, 400.0f - 13.5f - 34.0f, 0.001f);
    EXPECT_NEAR(label.x1, 580.0f, 0.001f);
    EXPECT_NEAR(label.y1, 400.0f - 13.5f - 10.0f, 0.001f);
    EXPECT_EQ(commands.front().kind, DrawKind::FillCircle);  // highlight ring first
    EXPECT_FLOAT_EQ(commands.front().radius, 13.5f + 7.5f);

    struct WidthCase {
        size_t length;
        float width;
    };
    for (const WidthCase c : {WidthCase{0, 110}, WidthCase{7, 110}, WidthCase{8, 114},
                              WidthCase{30, 360}, WidthCase{100, 360}}) {
        EXPECT_FLOAT_EQ(hoverLabelBox(0, 0, 10, c.length).width(), c.width) << c.length;
    }

    // A hovered marker of a hidden category is not drawn among the pins, so it cannot be
    // hovered in the first place; an index past the end draws nothing.
    state->drawList.clear();
    state->pinHits.clear();
    state->hovered = MarkerRef{kSourceMapGenie, 99};
    drawPinsLayer(*state, *state);
    test::expandPins(state->drawList);
    EXPECT_EQ(state->pinHits.size(), 1u);
    EXPECT_EQ(state->drawList.size(), 2u);
}

TEST(PinsLayer, PinnedPinIsLargerOpaqueAndShowsDespiteFilters) {
    auto state = test::makeState();
    state->settings.overlay_opacity = 0.5f;
    state->settings.hide_collected = true;
    const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, 500, 400, 1);  // hidden
    state->markers.progress.collected.insert(markerKey(kSourceMapGenie, 1));
    state->pinned = ref;
    state->hovered = ref;
    state->clockSeconds = 0.0;  // pulse 0.5
    drawPinsLayer(*state, *state);
    test::expandPins(state->drawList);
    EXPECT_TRUE(state->pinHits.empty());
    const auto& commands = state->drawList.commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0].kind, DrawKind::StrokeCircle);  // the pulse ring
    EXPECT_FLOAT_EQ(commands[0].radius, 4.0f + 13.5f + 10.0f);
    EXPECT_FLOAT_EQ(commands[0].color.a, 0.5f * 0.35f + 0.25f);
    EXPECT_FLOAT_EQ(commands[1].radius, 13.5f + 3.0f + 7.5f);
    EXPECT_FLOAT_EQ(commands[1].color.a, 0.34f);  // alpha 1.0, not the pin opacity
    for (const DrawCommand& command : commands) {
        EXPECT_NE(command.kind, DrawKind::Text) << "hovering the pinned marker shows no label";
    }
}

// The dark base disc under every pin, whatever its style.
size_t pinBasesAt(const DrawList& list, float x, float y) {
    size_t count = 0;
    for (const DrawCommand& command : list.commands()) {
        count += command.kind == DrawKind::FillCircle && std::abs(command.x0 - x) < 0.01f &&
                         std::abs(command.y0 - y) < 0.01f &&
                         std::abs(command.color.r - 10 / 255.0f) < 1e-6f
                     ? 1
                     : 0;
    }
    return count;
}

TEST(PinsLayer, ThePinnedMarkerIsDrawnOnceInsideA16DipFrame) {
    // A 1280 x 720 view; every place lies within the culling margin, so each is also recorded
    // among the ordinary pins.
    struct Case {
        float x, y;
        bool onScreen;
    };
    const Case cases[] = {
        {500, 400, true}, {16, 400, true},  {15, 400, false}, {1264, 400, true}, {1265, 400, false},
        {500, 16, true},  {500, 15, false}, {500, 704, true}, {500, 705, false}, {-10, -10, false},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        auto state = test::makeState();
        state->viewWidth = state->mapView.viewportWidth = 1280;
        state->viewHeight = state->mapView.viewportHeight = 720;
        state->pinned = test::addMarker(*state, kSourceMapGenie, c.x, c.y);
        state->hovered = test::addMarker(*state, kSourceMapGenie, 900, 300);
        drawPinsLayer(*state, *state);
        drawPinnedEdgeIndicator(*state, *state, PlayerState{});
        test::expandPins(state->drawList);
        ASSERT_EQ(state->pinHits.size(), 2u);
        EXPECT_EQ(pinBasesAt(state->drawList, c.x, c.y), c.onScreen ? 1u : 0u);
        EXPECT_EQ(pinBasesAt(state->drawList, 900, 300), 1u);  // the hovered one, once too
        const float edgeX = std::clamp(c.x, 36.0f, 1280.0f - 36.0f);
        const float edgeY = std::clamp(c.y, 56.0f, 720.0f - 36.0f);
        const DrawCommand* indicator =
            findCircleAt(state->drawList, edgeX, edgeY, DrawKind::FillCircle);
        const bool indicatorShown = indicator != nullptr && indicator->radius == 13.0f;
        EXPECT_EQ(indicatorShown, !c.onScreen);
    }
}

// The direction of the arrow's shaft (its first line, drawn tail to tip).
std::pair<float, float> arrowDirection(const DrawList& list) {
    for (const DrawCommand& command : list.commands()) {
        if (command.kind == DrawKind::Line) {
            const float dx = command.x1 - command.x0;
            const float dy = command.y1 - command.y0;
            const float length = std::hypot(dx, dy);
            return {dx / length, dy / length};
        }
    }
    return {0.0f, 0.0f};
}

TEST(PinsLayer, PinnedOffScreenShowsAnArrowWithItsNameAndDistance) {
    struct Case {
        const char* name;
        double wx, wy;
        bool playerValid;
        float edgeX, edgeY;
        const char16_t* label;
        bool labelLeftOfDisc;
    };
    // A 1280 x 720 view; the player at (640, 360) in world metres (1 m = 1 DIP here).
    const Case cases[] = {
        {"far beyond the top left", -5000, -5000, true, 36, 56, u"Vault  ·  7.78 km", false},
        {"beyond the bottom right", 9000, 9000, true, 1280 - 36, 720 - 36, u"Vault  ·  12.02 km",
         true},
        {"beyond the right edge, no player", 2000, 360, false, 1280 - 36, 360, u"Vault", true},
    };
    for (const Case& c : cases) {
        auto state = test::makeState();
        state->viewWidth = state->mapView.viewportWidth = 1280;
        state->viewHeight = state->mapView.viewportHeight = 720;
        state->pinned = test::addMarker(*state, kSourceMapGenie, c.wx, c.wy, 0, u"Vault");
        PlayerState player = test::playerAt(640, 360);
        player.valid = c.playerValid;
        drawPinsLayer(*state, *state);
        EXPECT_EQ(state->drawList.size(), 0u) << c.name << ": the pins layer draws no pin";
        drawPinnedEdgeIndicator(*state, *state, player);
        const DrawList& list = state->drawList;
        const DrawCommand* disc = findCircleAt(list, c.edgeX, c.edgeY, DrawKind::FillCircle);
        ASSERT_NE(disc, nullptr) << c.name;
        EXPECT_FLOAT_EQ(disc->radius, 13.0f) << c.name;
        // The arrow points from the disc towards the marker.
        const auto [dx, dy] = arrowDirection(list);
        const float mx = static_cast<float>(c.wx) - c.edgeX;
        const float my = static_cast<float>(c.wy) - c.edgeY;
        const float length = std::hypot(mx, my);
        EXPECT_NEAR(dx, mx / length, 1e-4f) << c.name;
        EXPECT_NEAR(dy, my / length, 1e-4f) << c.name;
        const DrawCommand* label = test::findText(list, c.label);
        ASSERT_NE(label, nullptr) << c.name << ": "
                                  << ::testing::PrintToString(test::textsOf(list));
        EXPECT_EQ(label->x1 < c.edgeX, c.labelLeftOfDisc) << c.name;
        EXPECT_GE(label->x0, 0.0f) << c.name;
        EXPECT_LE(label->x1, 1280.0f) << c.name;
        EXPECT_GE(label->y0, 56.0f) << c.name;
        EXPECT_LE(label->y1, 720.0f) << c.name;
    }
}

TEST(PinsLayer, TheEdgeIndicatorKeepsClearOfTheCardAndTheTracker) {
    // A 1280 x 720 view with the detail card and the tracker at the right edge.
    const Rect card{938, 58, 1258, 287};
    const Rect tracker{966, 300, 1258, 500};
    const Rect panels[] = {card, tracker};
    struct Case {
        const char* name;
        float x, y;
    };
    const Case cases[] = {
        {"beyond the top right corner", 3000, -2000},
        {"beyond the right edge beside the card", 3000, 150},
        {"beyond the right edge beside the tracker", 3000, 420},
        {"beyond the top above the card", 1100, -900},
        {"beyond the left edge: nothing there", -3000, 150},
    };
    for (const Case& c : cases) {
        const EdgeIndicator edge = placeEdgeIndicator(c.x, c.y, 1280, 720, 160, panels);
        for (const Rect& panel : panels) {
            EXPECT_FALSE(panel.contains(edge.x, edge.y)) << c.name;
            EXPECT_FALSE(edge.label.right > panel.left && panel.right > edge.label.left &&
                         edge.label.bottom > panel.top && panel.bottom > edge.label.top)
                << c.name << ": " << ::testing::PrintToString(edge.label);
        }
        // Still at an edge of the frame, pointing at the marker.
        EXPECT_TRUE(edge.x == 36 || edge.x == 1244 || edge.y == 56 || edge.y == 684) << c.name;
        const float length = std::hypot(c.x - edge.x, c.y - edge.y);
        EXPECT_NEAR(edge.dx, (c.x - edge.x) / length, 1e-5f) << c.name;
        EXPECT_NEAR(edge.dy, (c.y - edge.y) / length, 1e-5f) << c.name;
        EXPECT_GE(edge.label.left, 0) << c.name;
        EXPECT_LE(edge.label.right, 1280) << c.name;
    }
    // Without panels the disc is the clamped point.
    const EdgeIndicator free = placeEdgeIndicator(3000, 150, 1280, 720, 160, {});
    EXPECT_FLOAT_EQ(free.x, 1244);
    EXPECT_FLOAT_EQ(free.y, 150);
}

TEST(PinsLayer, HoverLabelKeepsClearOfTheDetailCard) {
    auto state = test::makeState();
    state->settings.show_detail_on_hover = true;
    state->settings.overlay_enabled = true;
    // A pin just below the card's top left corner: the label above it would lie on the card.
    const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, 1530, 120, 0, u"Vault");
    state->hovered = ref;
    drawFrame(*state, PlayerState{}, 1920, 1080);
    const Rect card = state->cardRect;
    ASSERT_GT(card.right, card.left);
    const DrawCommand* label = test::findText(state->drawList, u"[Bank] Vault");
    ASSERT_NE(label, nullptr);
    const Rect box = label->rect();
    EXPECT_FALSE(box.right > card.left && card.right > box.left && box.bottom > card.top &&
                 card.bottom > box.top)
        << ::testing::PrintToString(box) << " on " << ::testing::PrintToString(card);

    // Just right of the open menu on the first frame it is drawn: beside the menu's place.
    auto fresh = test::makeState();
    fresh->hovered = test::addMarker(*fresh, kSourceMapGenie, 440, 300, 0, u"Vault");
    fresh->menuOpen = true;
    drawFrame(*fresh, PlayerState{}, 1920, 1080);
    const DrawCommand* nearMenu = test::findText(fresh->drawList, u"[Bank] Vault");
    ASSERT_NE(nearMenu, nullptr);
    EXPECT_GE(nearMenu->x0, fresh->menuRect.right) << ::testing::PrintToString(nearMenu->rect());
}

TEST(PinsLayer, HoverLabelPlaceAboveBelowAsideOrNone) {
    // A 12-unit text: 160 wide, 24 high; a 10 DIP pin.
    const Rect banner{230, 14, 1050, 44};
    const Rect wide{0, 300, 1280, 360};
    struct Case {
        const char* name;
        float x, y;
        std::vector<Rect> panels;
        std::optional<Rect> wanted;
    };
    const Case cases[] = {
        {"free: above", 640, 400, {}, Rect{560, 356, 720, 380}},
        {"under the banner: below", 640, 70, {banner}, Rect{560, 90, 720, 114}},
        {"at the left edge: moved into the view", 30, 400, {}, Rect{0, 356, 160, 380}},
        {"beside a panel over both rows",
         500,
         400,
         {Rect{520, 340, 900, 460}},
         Rect{356, 356, 516, 380}},
        {"a panel over both rows: none", 640, 330, {wide}, std::nullopt},
        {"too far to move aside: none", 640, 330, {Rect{400, 290, 900, 370}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Rect> place = placeHoverLabel(c.x, c.y, 10, 12, 1280, 720, c.panels);
        EXPECT_EQ(place, c.wanted)
            << c.name << ": " << ::testing::PrintToString(place.value_or(Rect{}));
    }
}

TEST(PinsLayer, WorldOffsetShiftsEveryPin) {
    auto state = test::makeState();
    state->settings.offset_wx = 12.5;
    state->settings.offset_wy = -7.0;
    test::addMarker(*state, kSourceGamersky, 500, 400);
    drawPinsLayer(*state, *state);
    test::expandPins(state->drawList);
    ASSERT_EQ(state->pinHits.size(), 1u);
    EXPECT_FLOAT_EQ(state->pinHits[0].x, 512.5f);
    EXPECT_FLOAT_EQ(state->pinHits[0].y, 393.0f);
}

TEST(PinsLayer, ClosedMapOrUnloadedDatabasesDrawNoPins) {
    auto state = test::makeState();
    test::addMarker(*state, kSourceGamersky, 500, 400);
    state->markers.databaseOf(kSourceGamersky).loaded = false;
    drawPinsLayer(*state, *state);
    test::expandPins(state->drawList);
    EXPECT_TRUE(state->pinHits.empty());
    state->markers.databaseOf(kSourceGamersky).loaded = true;
    state->mapView.viewportWidth = 1.0f;
    drawPinsLayer(*state, *state);
    test::expandPins(state->drawList);
    EXPECT_TRUE(state->pinHits.empty());
}

}  // namespace
}  // namespace kmap
