#include "ui/frame.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/primitives.h"
#include "ui_fixture.h"

namespace kmap {
namespace {

// The layers as called, in order.
std::string calls;

FrameLayers recordingLayers() {
    FrameLayers layers;
    layers.pins = [](const OverlayModel&, FrameOutput& out) {
        calls += "pins ";
        out.pinHits.push_back(PinHit{});
    };
    layers.banner = [](const OverlayModel&, FrameOutput&, const PlayerState&) {
        calls += "banner ";
    };
    layers.tracker = [](const OverlayModel&, FrameOutput&) { calls += "tracker "; };
    layers.nearbyHud = [](const OverlayModel&, FrameOutput&, const PlayerState&) {
        calls += "hud ";
    };
    layers.detailCard = [](const OverlayModel&, FrameOutput&, const PlayerState&, MarkerRef) {
        calls += "card ";
    };
    layers.menu = [](const OverlayModel& state, FrameOutput& out, const PlayerState&) {
        calls += "menu ";
        drawButton(state, out, CommandId::CloseMenu, Rect{0, 0, 10, 10}, u"x", false, false, kCyan);
    };
    layers.toast = [](const OverlayModel&, FrameOutput&) { calls += "toast "; };
    return layers;
}

std::string layersOf(OverlayState& state, const PlayerState& player) {
    calls.clear();
    drawFrame(state, player, 1280, 720, recordingLayers());
    return calls;
}

TEST(DrawFrame, LayersInPaintingOrder) {
    auto state = test::makeState();
    state->pinned = MarkerRef{kSourceMapGenie, 0};
    state->menuOpen = true;
    state->toastText = u"Saved";
    state->toastTimeLeft = 1.0;
    state->settings.cursor_probe = 1;
    PlayerState player;
    player.valid = true;
    EXPECT_EQ(layersOf(*state, player), "pins banner tracker card menu toast ");
    EXPECT_FLOAT_EQ(state->viewWidth, 1280.0f);
    // The probe crosshairs follow the tracker: a circle and two lines each.
    ASSERT_GE(state->drawList.size(), 6u);
    EXPECT_EQ(state->drawList.commands()[0].kind, DrawKind::StrokeCircle);
    EXPECT_EQ(state->buttonHits.size(), 1u);
}

TEST(DrawFrame, WhichLayersAFrameHas) {
    struct Case {
        const char* name;
        bool mapOpen, overlayEnabled, menuOpen, hud, valid, pinned, hoverDetail, toast;
        const char* expected;
    };
    const Case cases[] = {
        {"map open, everything on", true, true, false, false, true, true, true, false,
         "pins banner tracker card "},
        {"overlay off keeps only the banner", true, false, false, false, true, true, true, false,
         "banner "},
        {"overlay off shows the card only with the menu", true, false, true, false, true, true,
         true, false, "banner card menu "},
        {"map closed: the HUD and the toast", false, true, false, true, true, false, true, true,
         "hud toast "},
        {"no HUD while the menu is open; the card shows with the menu", false, true, true, true,
         true, false, true, false, "card menu "},
        {"no HUD without a valid player", false, true, false, true, false, false, true, false, ""},
        {"hover alone shows no card without detail on hover", true, true, false, false, true, false,
         false, false, "pins banner tracker "},
        {"hover with detail on hover", true, true, false, false, true, false, true, false,
         "pins banner tracker card "},
    };
    for (const Case& c : cases) {
        auto state = test::makeState();
        state->mapView.open = c.mapOpen;
        state->settings.overlay_enabled = c.overlayEnabled;
        state->menuOpen = c.menuOpen;
        state->settings.show_nearby_hud = c.hud;
        state->settings.show_detail_on_hover = c.hoverDetail;
        state->hovered = MarkerRef{kSourceGamersky, 0};
        if (c.pinned) {
            state->pinned = MarkerRef{kSourceGamersky, 0};
        }
        if (c.toast) {
            state->toastText = u"t";
            state->toastTimeLeft = 0.5;
        }
        PlayerState player;
        player.valid = c.valid;
        EXPECT_EQ(layersOf(*state, player), c.expected) << c.name;
    }
}

TEST(DrawFrame, SuppressedFrameIsTransparentWithoutHitAreas) {
    auto state = test::makeState();
    test::addMarker(*state, kSourceMapGenie, 100, 100);
    state->menuOpen = true;
    state->buttonHits.push_back(ButtonHit{CommandId::CloseMenu, 0, 0, 5, 5});
    state->pinHits.push_back(PinHit{});
    state->trackerRect = Rect{1, 2, 3, 4};
    state->cardRect = Rect{5, 6, 7, 8};
    state->drawList.fillCircle(1, 1, 1, Color{});
    PlayerState player;
    player.valid = true;
    player.suppressed = true;
    EXPECT_EQ(layersOf(*state, player), "");
    EXPECT_EQ(state->drawList.size(), 0u);
    EXPECT_TRUE(state->buttonHits.empty());
    EXPECT_TRUE(state->pinHits.empty());
    EXPECT_EQ(state->trackerRect, Rect{});
    EXPECT_EQ(state->cardRect, Rect{});

    // The real layers: the same frame without suppression does draw the pin.
    player.suppressed = false;
    state->menuOpen = false;
    drawFrame(*state, player, 1920, 1080);
    EXPECT_EQ(state->pinHits.size(), 1u);
}

// The decisions come before the layers: the menu's rows are there when the menu draws them, a
// due search has run, and the list's scroll as drawn goes back to the model. A suppressed frame
// decides nothing but the view's size.
TEST(DrawFrame, DecidesBeforeDrawingAndTakesBackTheDrawnScroll) {
    auto state = test::makeState();
    const MarkerRef vault = test::addMarker(*state, kSourceMapGenie, 100, 100, 0, u"Vault");
    Marker& marker = state->markers.databaseOf(kSourceMapGenie).markers[vault.index];
    marker.title = "Vault";
    marker.titleLower = "vault";  // as the loader makes it
    state->menuOpen = true;
    state->menuTab = MenuTab::Search;
    state->searchText = u"vault";
    state->searchDirty = true;
    state->menuScroll = 500;
    PlayerState player = test::playerAt(0, 0);
    player.suppressed = true;
    drawFrame(*state, player, 1280, 720);
    EXPECT_TRUE(state->searchDirty);
    EXPECT_TRUE(state->menuRows.empty());
    EXPECT_FLOAT_EQ(state->menuScroll, 500);
    EXPECT_FLOAT_EQ(state->viewWidth, 1280);

    player.suppressed = false;
    drawFrame(*state, player, 1280, 720);
    EXPECT_FALSE(state->searchDirty);
    ASSERT_EQ(state->searchResults.size(), 1u);
    ASSERT_EQ(state->menuRows.size(), 1u);
    EXPECT_EQ(state->menuRows[0].kind, RowKind::ResultRow);
    EXPECT_NE(test::findText(state->drawList, u"Vault"), nullptr);
    EXPECT_FLOAT_EQ(state->menuScroll, 0) << "one row fits: the drawn scroll is 0";
}

TEST(DrawPin, DiscIconCollectedAndHighlighted) {
    Category category;
    category.color = 0x445566;
    category.iconRect = {32, 64, 16, 16};
    DrawList list;
    drawPin(list, 0, kSourceMapGenie, &category, 100, 50, 10, false, false, 0.8f);
    test::expandPins(list);
    ASSERT_EQ(list.size(), 2u);  // no atlas: dark disc and coloured disc
    EXPECT_FLOAT_EQ(list.commands()[0].radius, 11.6f);
    EXPECT_FLOAT_EQ(list.commands()[0].color.a, 0.8f * 0.88f);
    EXPECT_FLOAT_EQ(list.commands()[1].radius, 7.8f);
    EXPECT_FLOAT_EQ(list.commands()[1].color.r, 0x44 / 255.0f);

    list.clear();
    drawPin(list, 2u, kSourceMapGenie, &category, 100, 50, 10, false, false, 1.0f);
    test::expandPins(list);
    ASSERT_EQ(list.size(), 3u);  // disc, ring, icon
    const DrawCommand& icon = list.commands()[2];
    EXPECT_EQ(icon.kind, DrawKind::Bitmap);
    EXPECT_EQ(icon.atlas, 1);
    EXPECT_EQ(icon.rect(), (Rect{91, 41, 109, 59}));
    EXPECT_EQ(icon.source, (Rect{32, 64, 48, 80}));
    // The Gamersky atlas does not serve a MapGenie pin.
    list.clear();
    drawPin(list, 1u, kSourceMapGenie, &category, 100, 50, 10, false, false, 1.0f);
    test::expandPins(list);
    EXPECT_EQ(list.size(), 2u);

    // Collected and highlighted: rings at full alpha, pin at 40 %, badge at 0.96.
    list.clear();
    drawPin(list, 0, kSourceMapGenie, nullptr, 100, 50, 10, true, true, 1.0f);
    test::expandPins(list);
    const auto& commands = list.commands();
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_FLOAT_EQ(commands[0].radius, 17.5f);
    EXPECT_FLOAT_EQ(commands[0].color.a, 0.34f);
    EXPECT_FLOAT_EQ(commands[1].color.a, 0.96f);
    EXPECT_FLOAT_EQ(commands[3].color.a, 0.4f);
    EXPECT_FLOAT_EQ(commands[3].color.g, 232.0f / 255.0f);  // no category: cyan
    EXPECT_FLOAT_EQ(commands[4].x0, 107.2f);
    EXPECT_FLOAT_EQ(commands[4].y0, 42.8f);
    EXPECT_FLOAT_EQ(commands[4].color.a, 0.96f);
    EXPECT_EQ(commands[5].kind, DrawKind::Line);
    EXPECT_FLOAT_EQ(commands[6].color.a, 0.96f);
}

TEST(DrawButton, HitAreaOnlyWithTheMenuOpenAndColoursByState) {
    auto state = test::makeState();
    const Rect rect{10, 10, 90, 30};
    drawButton(*state, *state, CommandId::FiltersTab, rect, u"Filters", true, true, kTeal);
    EXPECT_TRUE(state->buttonHits.empty());
    state->menuOpen = true;
    drawButton(*state, *state, CommandId::SearchTab, rect, u"Search", false, false, kTeal);
    ASSERT_EQ(state->buttonHits.size(), 1u);
    EXPECT_EQ(state->buttonHits[0].id, CommandId::SearchTab);
    const auto& commands = state->drawList.commands();
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_FLOAT_EQ(commands[0].color.a, 0.36f);  // active and hovered
    EXPECT_FLOAT_EQ(commands[0].color.g, 217.0f / 255.0f);
    EXPECT_FLOAT_EQ(commands[1].strokeWidth, 1.4f);
    EXPECT_FLOAT_EQ(commands[3].color.r, 22.0f / 255.0f);  // idle fill
    EXPECT_FLOAT_EQ(commands[4].strokeWidth, 1.0f);
    EXPECT_EQ(state->drawList.textOf(commands[5]), u"Search");
    EXPECT_EQ(commands[5].style, TextStyle::Button);
}

TEST(FormatDistance, MetresBelowOneKilometre) {
    EXPECT_EQ(formatDistance(999.4), u"999 m");
    EXPECT_EQ(formatDistance(999.6), u"1000 m");
    EXPECT_EQ(formatDistance(1000.0), u"1.00 km");
    EXPECT_EQ(formatDistance(12345.0), u"12.35 km");
    EXPECT_EQ(formatDistance(0.0), u"0 m");
}

}  // namespace
}  // namespace kmap
