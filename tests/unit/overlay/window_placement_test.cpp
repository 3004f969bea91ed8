#include "overlay/window_placement.h"

#include <gtest/gtest.h>

namespace kmap {
namespace {

constexpr uint32_t kOwnProcess = 100;

WindowHandle handle(int n) {
    return reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(n));
}

TopLevelWindow window(int n, std::u16string className, int width, int height,
                      uint32_t process = kOwnProcess, bool visible = true) {
    TopLevelWindow entry;
    entry.handle = handle(n);
    entry.processId = process;
    entry.visible = visible;
    entry.className = std::move(className);
    entry.clientRectKnown = true;
    entry.clientWidth = width;
    entry.clientHeight = height;
    return entry;
}

TEST(ChooseGameWindow, FindsTheGameAmongDecoys) {
    struct Case {
        const char* name;
        std::vector<TopLevelWindow> windows;
        int expected;  // 0: none
    };
    const Case cases[] = {
        {"exact class beats a larger fallback",
         {window(1, u"Big", 3000, 2000), window(2, u"sgaWindowClass", 800, 600)},
         2},
        {"class compared ignoring case, first one wins",
         {window(1, u"SGAWINDOWCLASS", 10, 10), window(2, u"sgaWindowClass", 800, 600)},
         1},
        {"another process's game window is skipped",
         {window(1, u"sgaWindowClass", 800, 600, 7), window(2, u"Other", 1024, 768)},
         2},
        {"an invisible game window is skipped",
         {window(1, u"sgaWindowClass", 800, 600, kOwnProcess, false)},
         0},
        {"the overlay itself never counts", {window(9, u"sgaWindowClass", 800, 600)}, 0},
        {"names with ViceHook or Karvona are never a fallback",
         {window(1, u"ViceHookConsole", 3000, 2000), window(2, u"MyKarvonaTool", 3000, 2000),
          window(3, u"Plain", 640, 360)},
         3},
        {"those names are case-sensitive", {window(1, u"karvonaTool", 1000, 1000)}, 1},
        {"639 x 2000 and 2000 x 359 are too small",
         {window(1, u"A", 639, 2000), window(2, u"B", 2000, 359)},
         0},
        {"largest area wins, earlier on a tie",
         {window(1, u"A", 800, 600), window(2, u"B", 1000, 700), window(3, u"C", 700, 1000)},
         2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseGameWindow(c.windows, kOwnProcess, handle(9)), handle(c.expected))
            << c.name;
    }
    std::vector<TopLevelWindow> unreadable = {window(1, u"A", 1000, 1000)};
    unreadable[0].clientRectKnown = false;
    EXPECT_EQ(chooseGameWindow(unreadable, kOwnProcess, nullptr), nullptr);
}

GameWindowSample activeGame(int left, int top, int right, int bottom) {
    GameWindowSample sample;
    sample.foregroundInProcess = true;
    sample.clientKnown = true;
    sample.clientLeft = left;
    sample.clientTop = top;
    sample.clientRight = right;
    sample.clientBottom = bottom;
    sample.overlayRectKnown = true;
    sample.overlayWidth = 1280;
    sample.overlayHeight = 720;
    sample.overlayDpi = 96;
    return sample;
}

TrackingState mapOpenState() {
    TrackingState state;
    state.mapOpen = true;
    state.width = 1280;
    state.height = 720;
    return state;
}

TEST(DecideTracking, ShowsOverTheClientAreaWithoutActivation) {
    const TrackingDecision decision =
        decideTracking(activeGame(100, 50, 1380, 770), mapOpenState());
    EXPECT_TRUE(decision.changeVisibility);
    EXPECT_EQ(decision.show, ShowCommand::ShowNoActivate);
    EXPECT_TRUE(decision.visible);
    EXPECT_TRUE(decision.move);
    EXPECT_EQ(decision.x, 100);
    EXPECT_EQ(decision.y, 50);
    EXPECT_EQ(decision.width, 1280);
    EXPECT_FALSE(decision.resize);

    TrackingState shown = mapOpenState();
    shown.visible = true;
    GameWindowSample placed = activeGame(0, 0, 1280, 720);
    const TrackingDecision still = decideTracking(placed, shown);
    EXPECT_FALSE(still.changeVisibility);
    EXPECT_FALSE(still.move);
    EXPECT_FALSE(still.resize);
}

TEST(DecideTracking, HidesWhenInactiveAndClosesTheMenu) {
    TrackingState state = mapOpenState();
    state.visible = true;
    state.menuOpen = true;
    GameWindowSample minimised = activeGame(0, 0, 1280, 720);
    minimised.minimised = true;
    GameWindowSample background = activeGame(0, 0, 1280, 720);
    background.foregroundInProcess = false;
    for (const GameWindowSample& sample : {minimised, background}) {
        const TrackingDecision decision = decideTracking(sample, state);
        EXPECT_TRUE(decision.closeMenu);
        EXPECT_TRUE(decision.changeVisibility);
        EXPECT_EQ(decision.show, ShowCommand::Hide);
        EXPECT_FALSE(decision.visible);
        EXPECT_FALSE(decision.move);
    }
}

TEST(DecideTracking, AHiddenOverlayThatNothingWantsNeedsNoSample) {
    TrackingState hidden = mapOpenState();
    hidden.mapOpen = false;
    EXPECT_FALSE(trackingNeedsSample(hidden));
    GameWindowSample minimised = activeGame(0, 0, 1280, 720);
    minimised.minimised = true;
    GameWindowSample moved = activeGame(40, 30, 1000, 600);
    moved.foregroundInProcess = false;
    for (const GameWindowSample& sample : {activeGame(0, 0, 1280, 720), minimised, moved}) {
        const TrackingDecision decision = decideTracking(sample, hidden);
        EXPECT_FALSE(decision.changeVisibility || decision.visible || decision.move ||
                     decision.resize || decision.closeMenu);
    }
    TrackingState wanted[6] = {hidden, hidden, hidden, hidden, hidden, hidden};
    wanted[0].visible = true;
    wanted[1].mapOpen = true;
    wanted[2].menuOpen = true;
    wanted[3].showNearbyHud = true;
    wanted[4].toastShowing = true;
    wanted[5].routeOn = true;
    for (const TrackingState& state : wanted) {
        EXPECT_TRUE(trackingNeedsSample(state));
    }
}

TEST(ForegroundOnMenuClose, OnlyTheOverlaysOwnForegroundGoesToTheGame) {
    char overlay = 0;
    char game = 0;
    char other = 0;  // another program's window (alt-tab)
    struct Case {
        WindowHandle foreground;
        WindowHandle expected;
    };
    for (const Case& c : {Case{&overlay, &game}, Case{&other, nullptr}, Case{&game, nullptr},
                          Case{nullptr, nullptr}}) {
        EXPECT_EQ(foregroundOnMenuClose(c.foreground, &overlay, &game), c.expected);
    }
    EXPECT_EQ(foregroundOnMenuClose(nullptr, nullptr, &game), nullptr);
}

TEST(DecideTracking, NoForegroundWindowMidSwitchChangesNothing) {
    GameWindowSample switching = activeGame(0, 0, 1280, 720);
    switching.foregroundInProcess = false;
    switching.foregroundSwitching = true;
    TrackingState shown = mapOpenState();
    shown.visible = true;
    shown.width = 1280;
    shown.height = 720;
    const TrackingDecision kept = decideTracking(switching, shown);
    EXPECT_FALSE(kept.changeVisibility);
    EXPECT_TRUE(kept.visible);
    shown.menuOpen = true;
    EXPECT_FALSE(decideTracking(switching, shown).closeMenu);
    // A hidden overlay does not show itself then, and a minimised game still hides it.
    TrackingState hidden = mapOpenState();
    EXPECT_FALSE(decideTracking(switching, hidden).visible);
    switching.minimised = true;
    EXPECT_TRUE(decideTracking(switching, shown).closeMenu);
}

TEST(DecideTracking, WhatKeepsTheOverlayWanted) {
    TrackingState closed = mapOpenState();
    closed.mapOpen = false;
    EXPECT_FALSE(decideTracking(activeGame(0, 0, 1280, 720), closed).visible);
    TrackingState hud = closed;
    hud.showNearbyHud = true;
    EXPECT_TRUE(decideTracking(activeGame(0, 0, 1280, 720), hud).visible);
    // The route's row shows in the HUD window even with the nearby list off.
    TrackingState route = closed;
    route.routeOn = true;
    EXPECT_TRUE(decideTracking(activeGame(0, 0, 1280, 720), route).visible);
    TrackingState toast = closed;
    toast.toastShowing = true;
    EXPECT_TRUE(decideTracking(activeGame(0, 0, 1280, 720), toast).visible);
    TrackingState menu = closed;
    menu.menuOpen = true;
    const TrackingDecision withMenu = decideTracking(activeGame(0, 0, 1280, 720), menu);
    EXPECT_TRUE(withMenu.visible);
    EXPECT_EQ(withMenu.show, ShowCommand::Show);
}

TEST(DecideTracking, SizeAndDpiChanges) {
    TrackingState state = mapOpenState();
    state.visible = true;
    // A client area below 64 x 64 gives a 64 x 64 overlay.
    const TrackingDecision tiny = decideTracking(activeGame(10, 10, 30, 40), state);
    EXPECT_EQ(tiny.width, 64);
    EXPECT_EQ(tiny.height, 64);
    EXPECT_TRUE(tiny.resize);
    struct DpiCase {
        uint32_t reading;
        bool resize;
    };
    for (const DpiCase c : {DpiCase{96, false}, DpiCase{144, true}, DpiCase{0, false},
                            DpiCase{500, false}, DpiCase{71, false}, DpiCase{384, true}}) {
        GameWindowSample sample = activeGame(0, 0, 1280, 720);
        sample.overlayDpi = c.reading;
        EXPECT_EQ(decideTracking(sample, state).resize, c.resize) << c.reading;
    }
}

}  // namespace
}  // namespace kmap
