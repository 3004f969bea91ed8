// The per-frame input step: the keyboard callback's flags, polling of the physical keys, the
// pointer (mouse or the game's map cursor) and the hovered pin.

#include <gtest/gtest.h>

#include "input_fixture.h"

namespace kmap {
namespace {

using test::InputTest;

struct KeyPolling : InputTest {};

TEST(PickPin, HysteresisKeepsTheHoveredPin) {
    auto state = test::makeState();
    const auto add = [&](float x) {
        const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, x, 100);
        state->pinHits.push_back(PinHit{kSourceMapGenie, ref.index, x, 100, false});
        return ref;
    };
    const MarkerRef none{0, -1};
    const MarkerRef a = add(100);
    const MarkerRef b = add(102);  // 2 DIPs from a
    const MarkerRef c = add(160);
    struct Case {
        float x;
        MarkerRef previous;
        MarkerRef expected;
    };
    const Case cases[] = {
        {101, none, a},     // equally near: the first drawn
        {101, b, b},        // ... unless the other one is hovered already
        {106, a, a},        // b is 2 nearer, not more than 3
        {121.5f, a, a},     // a at 21.5 is outside 20 but within 24, b only 2 nearer
        {124.5f, a, none},  // a left 24, b at 22.5 is outside 20
        {154, a, c},        // c at 6, a out of reach
    };
    for (const Case& k : cases) {
        EXPECT_EQ(pickPin(*state, k.x, 100, 20, k.previous), k.expected) << "x " << k.x;
    }
    // Another pin wins over the previous one once it is more than 3 DIPs nearer.
    EXPECT_EQ(pickPin(*state, 104, 100, 20, a), a);  // a 4, b 2
    const MarkerRef d = add(110);
    EXPECT_EQ(pickPin(*state, 108, 100, 20, a), d);     // a 8, d 2: 5 nearer
    EXPECT_EQ(pickPin(*state, 106.5f, 100, 20, a), a);  // a 6.5, d 3.5: exactly 3 nearer stays
}

TEST_F(KeyPolling, BridgeFlagsNeedTheOpenMapWithTheMenuClosedAndAreDroppedOtherwise) {
    const MarkerRef target = pin(500, 500);
    state->pinned = target;
    struct Condition {
        bool mapOpen;
        bool menuOpen;
        bool acts;
    };
    for (const Condition& c : {Condition{false, false, false}, Condition{true, true, false},
                               Condition{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << "map " << c.mapOpen << " menu " << c.menuOpen);
        state->mapView.open = c.mapOpen;
        state->menuOpen = c.menuOpen;
        state->settings.source = DataSource::MapGenie;
        state->settings.sync_delay_ms = 40;
        state->markers.progress.collected.clear();
        bridge.collectKeyPressed = true;
        bridge.teleportKeyPressed = true;
        bridge.tabPressed = true;
        bridge.syncDelaySteps = 2;
        frame();
        EXPECT_FALSE(bridge.collectKeyPressed || bridge.teleportKeyPressed || bridge.tabPressed);
        EXPECT_EQ(bridge.syncDelaySteps, 0);
        EXPECT_EQ(state->markers.progress.collected.size(), c.acts ? 1u : 0u);
        EXPECT_EQ(bridge.takeTeleport().has_value(), c.acts);
        EXPECT_EQ(state->settings.source, c.acts ? DataSource::Both : DataSource::MapGenie);
        EXPECT_EQ(state->settings.sync_delay_ms, c.acts ? 50 : 40);
        // A dropped flag does not act a frame later either.
        const size_t collected = state->markers.progress.collected.size();
        state->mapView.open = true;
        state->menuOpen = false;
        frame();
        EXPECT_EQ(state->markers.progress.collected.size(), collected);
        EXPECT_FALSE(bridge.takeTeleport().has_value());
    }
}

TEST_F(KeyPolling, MenuAndToggleFlagsWorkWithTheMapClosedAndTheMenuOpen) {
    state->mapView.open = false;
    bridge.menuKeyPressed = true;
    frame();
    EXPECT_EQ(menuCalls, std::vector<bool>{true});
    bridge.toggleKeyPressed = true;
    bridge.menuKeyPressed = true;  // the menu key closes the open menu
    frame();
    EXPECT_EQ(menuCalls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(state->settings.overlay_enabled);
    EXPECT_EQ(state->toastText, u"Native Map Overlay: HIDDEN");
}

TEST_F(KeyPolling, APressSeenOnBothPathsActsOnce) {
    // Same frame: the callback opens the menu and polling is off while it is open.
    bridge.menuKeyPressed = true;
    services.held = {'N'};
    frame();
    frame();
    EXPECT_EQ(menuCalls, std::vector<bool>{true});
    // Polling never closes the menu.
    services.held.clear();
    frame();
    services.held = {'N'};
    frame();
    EXPECT_EQ(menuCalls, std::vector<bool>{true});

    // The callback closes it; the same press, still down for polling, does not reopen it.
    bridge.menuKeyPressed = true;
    frame();
    frame();
    frame();
    EXPECT_EQ(menuCalls, (std::vector<bool>{true, false}));
    // Released and pressed again once the cool-down is over: polling alone opens it.
    services.held.clear();
    frame(0.2);
    services.held = {'N'};
    frame();
    EXPECT_EQ(menuCalls, (std::vector<bool>{true, false, true}));
}

TEST_F(KeyPolling, ACoolDownLasts150MillisecondsAndCoversTheNextFrameHoweverLong) {
    struct Case {
        double nextFrame;  // dt of the frame after the press
        bool heldThen;     // the other path sees the press in that frame
        double later;      // dt of one more frame in which it sees it, if not yet
        bool acts;         // the other path acts on it
    };
    const Case cases[] = {
        {0.5, true, 0, false},  // a slow frame under Wine: still the same press
        {0.02, false, 0.12, false},
        {0.02, false, 0.16, true},  // 150 ms after the next frame looked: a new press
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nextFrame << " " << c.later);
        // The callback first, then polling.
        state->settings.overlay_enabled = true;
        input.latches.fill(false);
        input.cooldowns.clear();
        input.flagCooldowns.clear();
        services.held.clear();
        bridge.toggleKeyPressed = true;
        frame(0.0);
        ASSERT_FALSE(state->settings.overlay_enabled);
        services.held = c.heldThen ? std::set<uint32_t>{'O'} : std::set<uint32_t>{};
        frame(c.nextFrame);
        if (!c.heldThen) {
            services.held = {'O'};
            frame(c.later);
        }
        EXPECT_EQ(state->settings.overlay_enabled, c.acts) << "callback, then polling";

        // Polling first, then the callback.
        state->settings.overlay_enabled = true;
        input.latches.fill(false);
        input.cooldowns.clear();
        input.flagCooldowns.clear();
        services.held = {'O'};
        frame(0.0);
        ASSERT_FALSE(state->settings.overlay_enabled);
        bridge.toggleKeyPressed = c.heldThen;
        frame(c.nextFrame);
        if (!c.heldThen) {
            bridge.toggleKeyPressed = true;
            frame(c.later);
        }
        EXPECT_EQ(state->settings.overlay_enabled, c.acts) << "polling, then callback";
    }
}

TEST_F(KeyPolling, AKeyHeldDownActsOnceUntilReleased) {
    services.held = {'O'};
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_FALSE(state->settings.overlay_enabled);
    services.held.clear();
    frame();
    services.held = {'O'};
    frame();
    EXPECT_TRUE(state->settings.overlay_enabled);
}

TEST_F(KeyPolling, QuickKeysAndBracketsArePolledOnlyOnTheOpenMap) {
    state->pinned = pin(300, 300);
    state->mapView.open = false;
    services.held = {'C', 'G', kKeyOpenBracket};
    frame();
    EXPECT_TRUE(state->markers.progress.collected.empty());
    EXPECT_FALSE(bridge.takeTeleport().has_value());
    EXPECT_EQ(state->settings.sync_delay_ms, 40);
    // Keys that were down while not polled count as pressed when the map opens.
    state->mapView.open = true;
    frame();
    EXPECT_EQ(state->markers.progress.collected.size(), 1u);
    EXPECT_TRUE(bridge.takeTeleport().has_value());
    EXPECT_EQ(state->settings.sync_delay_ms, 35);
}

TEST_F(KeyPolling, BracketsShareOneCoolDown) {
    // The callback's ']' starts the delay cool-down; a '[' polled in the same frame waits.
    bridge.syncDelaySteps = 1;
    services.held = {kKeyOpenBracket};
    frame();
    EXPECT_EQ(state->settings.sync_delay_ms, 45);
    // Polled alone, both act: a polled press holds off only the callback.
    services.held.clear();
    frame(0.2);
    services.held = {kKeyCloseBracket, kKeyOpenBracket};
    frame();
    EXPECT_EQ(state->toastText, u"Motion sync delay: 45 ms (pins ahead: ], behind: [)");
    EXPECT_EQ(state->settings.sync_delay_ms, 45);
    Settings saved;
    saved.load(state->settingsPath);
    EXPECT_EQ(saved.sync_delay_ms, 45);
}

TEST_F(KeyPolling, AnotherApplicationInFrontStopsPollingButNotTheCallback) {
    services.held = {'O'};
    frame();
    EXPECT_FALSE(state->settings.overlay_enabled);
    services.foreground = false;
    frame();
    EXPECT_EQ(input.latches, (std::array<bool, 7>{}));
    bridge.menuKeyPressed = true;
    frame();
    EXPECT_EQ(menuCalls, std::vector<bool>{true});
    // Back in front with the key still down: a fresh press for polling.
    state->menuOpen = false;
    services.foreground = true;
    input.cooldowns.clear();
    frame();
    EXPECT_TRUE(state->settings.overlay_enabled);
}

TEST_F(KeyPolling, DisabledKeysAreNeverPressed) {
    state->settings.overlayToggleKeyCode = 0;
    services.held = {0};
    frame();
    EXPECT_TRUE(state->settings.overlay_enabled);
    EXPECT_FALSE(input.latches[OverlayInput::ToggleKey]);
}

TEST_F(KeyPolling, ThePointerFollowsWhicheverMovedLast) {
    const MarkerRef nearCursor = pin(124, 100);  // 24 from the map cursor
    const MarkerRef nearMouse = pin(215, 300);   // 15 from the mouse
    services.mouseX = 200;
    services.mouseY = 300;
    state->mapView.cursorX = 100;
    state->mapView.cursorY = 100;
    frame();
    EXPECT_FALSE(input.mapCursorMode);
    EXPECT_FLOAT_EQ(state->mouseX, 200);
    EXPECT_EQ(state->hovered, nearMouse);

    // The gamepad moves the map cursor, the mouse stays: radius 26 around the cursor.
    state->cardScroll = 30;
    state->mapView.cursorX = 101;
    frame();
    EXPECT_TRUE(input.mapCursorMode);
    EXPECT_FLOAT_EQ(state->mouseX, 101);
    EXPECT_FLOAT_EQ(state->mouseY, 100);
    EXPECT_EQ(state->hovered, nearCursor);
    EXPECT_FLOAT_EQ(state->cardScroll, 0);
    // Still in map cursor mode while neither moves.
    frame();
    EXPECT_TRUE(input.mapCursorMode);

    // The mouse moves: back to the mouse with radius 20, and the pin 26 away is let go.
    services.mouseX = 124;
    services.mouseY = 126;
    frame();
    EXPECT_FALSE(input.mapCursorMode);
    EXPECT_EQ(state->hovered, (MarkerRef{0, -1}));
    // A move of the cursor by half a world unit is not a move.
    state->mapView.cursorX += 0.3f;
    state->mapView.cursorY += 0.2f;
    frame();
    EXPECT_FALSE(input.mapCursorMode);
}

TEST_F(KeyPolling, TheMouseIsReadInClientPixelsAtTheWindowsDpi) {
    const MarkerRef target = pin(500, 300);
    services.clientLeft = 100;
    services.clientTop = 50;
    services.mouseX = 1100;  // client 1000, 650 at 192 dpi: DIPs 500, 325
    services.mouseY = 700;
    input.frame(*state, bridge, player, &services, 192.0f, 0.02);
    EXPECT_FLOAT_EQ(state->mouseX, 500);
    EXPECT_FLOAT_EQ(state->mouseY, 325);
    EXPECT_EQ(state->hovered, (MarkerRef{0, -1}));  // 25 away
    services.mouseY = 660;
    input.frame(*state, bridge, player, &services, 192.0f, 0.02);
    EXPECT_EQ(state->hovered, target);
    // Without a game window the pointer is left alone.
    services.mouseX = 0;
    input.frame(*state, bridge, player, nullptr, 192.0f, 0.02);
    EXPECT_FLOAT_EQ(state->mouseX, 500);
    EXPECT_EQ(state->hovered, target);
}

TEST_F(KeyPolling, TheClosedMapForgetsTheHoverButTheOpenMenuKeepsIt) {
    state->hovered = pin(10, 10);
    input.mapCursorMode = true;
    input.haveMousePosition = true;
    state->menuOpen = true;
    frame();
    EXPECT_EQ(state->hovered.index, 0);
    EXPECT_TRUE(input.mapCursorMode);
    state->mapView.open = false;
    frame();
    EXPECT_EQ(state->hovered, (MarkerRef{0, -1}));
    EXPECT_FALSE(input.mapCursorMode || input.haveMousePosition);
}

TEST_F(KeyPolling, ClosingTheMenuEndsATrackerDragAndSavesThePosition) {
    input.trackerDragging = true;
    state->menuOpen = true;
    state->trackerRect = Rect{0, 40, 280, 140};
    frame();
    EXPECT_TRUE(input.trackerDragging);
    state->menuOpen = false;
    frame();
    EXPECT_FALSE(input.trackerDragging);
    Settings saved;
    saved.load(state->settingsPath);
    EXPECT_FLOAT_EQ(saved.tracker_x, 0);
    EXPECT_FLOAT_EQ(saved.tracker_y, 40);
}

TEST_F(KeyPolling, ClocksAndCoolDownsNeverGoBelowZero) {
    state->toastTimeLeft = 0.01;
    input.cooldowns.left = {0.1, 0.2, 0.0, 0.05, 0.3};
    frame(0.1);
    EXPECT_DOUBLE_EQ(state->clockSeconds, 0.1);
    EXPECT_DOUBLE_EQ(state->toastTimeLeft, 0.0);
    EXPECT_EQ(input.cooldowns.left[0], 0.0);
    EXPECT_NEAR(input.cooldowns.left[1], 0.1, 1e-12);
    EXPECT_EQ(input.cooldowns.left[3], 0.0);
    EXPECT_NEAR(input.cooldowns.left[4], 0.2, 1e-12);
}

}  // namespace
}  // namespace kmap

namespace kmap {
namespace {

TEST_F(KeyPolling, TheRouteKeyTogglesTheRouteOnceOnEitherPathMapOpenOrClosed) {
    state->settings.route_key = "R";
    state->settings.updateKeyCodes();
    player = test::playerAt(0, 0);
    test::addMarker(*state, kSourceMapGenie, 30, 0);
    test::addMarker(*state, kSourceMapGenie, 60, 0);
    for (const bool mapOpen : {true, false}) {
        SCOPED_TRACE(mapOpen);
        state->mapView.open = mapOpen;
        state->route = RouteState{};
        bridge.routeKeyPressed = true;
        services.held.insert('R');  // the same press seen by polling
        frame();
        EXPECT_TRUE(state->route.active);
        EXPECT_EQ(state->route.stops.size(), 2u);
        EXPECT_EQ(state->toastText, u"Route: ON (2 stops)");
        services.held.clear();
        frame(0.3);
        frame(0.3);  // the cool-down of the callback's press is over
        services.held.insert('R');
        frame();
        EXPECT_FALSE(state->route.active);
        services.held.clear();
        frame(0.3);
        frame(0.3);
    }
}

}  // namespace
}  // namespace kmap
