// The overlay window's messages while the menu is open: clicks in their order of precedence,
// the tracker drag, the wheel, the search box's keys and paste, and the menu's fixed keys.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "input_fixture.h"

namespace kmap {
namespace {

using test::InputTest;

struct WindowInput : InputTest {
    WindowInput() {
        state->menuOpen = true;
        state->menuRect = Rect{0, 0, 400, 700};
        state->menuListRect = Rect{10, 200, 390, 690};
        state->cardRect = Rect{1500, 100, 1900, 600};
        state->trackerRect = Rect{300, 40, 600, 140};  // half under the menu panel
    }
    void click(float x, float y) { input.mouseDown(*state, bridge, player, x, y); }
    void key(uint32_t virtualKey) { input.keyDown(*state, bridge, player, virtualKey); }
    WindowEventReply send(WindowEventKind kind, int32_t x = 0, int32_t y = 0) {
        WindowEvent event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        return input.handleEvent(*state, &bridge, event, 96.0f);
    }
};

TEST_F(WindowInput, ClicksGoToButtonsFirstThenTrackerCardListPanelAndMap) {
    // A button over the tracker runs its command.
    state->buttonHits.push_back(ButtonHit{CommandId::SettingsTab, 450, 50, 500, 80});
    click(460, 60);
    EXPECT_EQ(state->menuTab, MenuTab::Settings);
    EXPECT_FALSE(input.trackerDragging);
    // The tracker where the panel covers it: no drag.
    click(350, 60);
    EXPECT_FALSE(input.trackerDragging);
    // Outside the panel the drag starts, keeping the grab point.
    state->searchActive = true;
    click(520, 100);
    EXPECT_TRUE(input.trackerDragging);
    EXPECT_FALSE(state->searchActive);
    EXPECT_FLOAT_EQ(input.dragOffsetX, 220);
    EXPECT_FLOAT_EQ(input.dragOffsetY, 60);
    input.endDrag(*state);

    // The card of a selected marker swallows its clicks, even over a pin.
    const MarkerRef underCard = pin(1600, 300);
    const MarkerRef onMap = pin(900, 500);
    state->pinned = onMap;
    click(1600, 300);
    EXPECT_EQ(state->pinned, onMap);
    // Without a selection the same point picks the pin (radius 22), and the menu stays open.
    state->pinned = MarkerRef{0, -1};
    state->settings.show_detail_on_hover = false;
    state->cardScroll = 50;
    click(1621, 300);
    EXPECT_EQ(state->pinned, underCard);
    EXPECT_FLOAT_EQ(state->cardScroll, 0);
    EXPECT_TRUE(menuCalls.empty());
    // Elsewhere in the panel: nothing; on empty map: the menu closes.
    click(200, 150);
    EXPECT_TRUE(menuCalls.empty());
    click(1000, 900);
    EXPECT_EQ(menuCalls, std::vector<bool>{false});
    // With the map closed a click on a pin closes the menu too.
    state->menuOpen = true;
    state->mapView.open = false;
    click(900, 500);
    EXPECT_EQ(menuCalls, (std::vector<bool>{false, false}));
}

TEST_F(WindowInput, ListClicksActivateTheRowUnderThePointer) {
    MarkerDatabase& db = state->markers.databaseOf(kSourceMapGenie);
    db.groups.resize(3);
    state->menuRows.clear();
    for (int32_t g = 0; g < 3; ++g) {
        MenuRow row;
        row.kind = RowKind::GroupRow;
        row.source = kSourceMapGenie;
        row.groupIndex = g;
        state->menuRows.push_back(row);
    }
    db.groups[0].categoryIndices = {0};
    const float top = state->menuListRect.top;
    struct Case {
        float x;
        float y;
        float scroll;
        int32_t row;  // -1: nothing
    };
    // 30.9 below the top is still row 0, 31 is row 1; 10 below the last row is nothing.
    for (const Case& c : {Case{50, top + 30.9f, 0, 0}, Case{50, top + 31, 0, 1},
                          Case{50, top + 31, 31, 2}, Case{50, top + 3 * 31 + 10, 0, -1}}) {
        SCOPED_TRACE(c.y - top);
        for (Group& g : db.groups) {
            g.expanded = false;
        }
        state->selectedRow = -1;
        state->menuScroll = c.scroll;
        click(c.x, c.y);
        EXPECT_EQ(state->selectedRow, c.row);
        for (int32_t g = 0; g < 3; ++g) {
            EXPECT_EQ(db.groups[static_cast<size_t>(g)].expanded, g == c.row) << g;
        }
    }
    // Within 66 DIPs of the right edge a group row's pill toggles the group's visibility.
    state->menuScroll = 0;
    ASSERT_TRUE(db.categories[0].visible);
    click(state->menuListRect.right - 66, top + 5);
    EXPECT_FALSE(db.categories[0].visible);
    EXPECT_FALSE(db.groups[0].expanded);
    click(state->menuListRect.right - 67, top + 5);
    EXPECT_TRUE(db.groups[0].expanded);
}

// Clicks on cluster discs with clusters on, through the window's messages and real frames: a
// cluster of more markers than a fan holds lists exactly its markers in the Search tab; a smaller
// one (fanned out under the pointer, or not yet) and any click with the menu closed do not.
TEST_F(InputTest, ClickingALargeClusterListsItsMarkersInTheSearchTab) {
    struct Case {
        const char* what;
        int32_t members;
        bool menuOpen;
        bool hoveredFirst;  // a frame drawn with the pointer there before the click
        bool listed;
    };
    const Case cases[] = {
        {"25, menu open", 25, true, true, true},
        {"40, clicked before a frame showed the hover", 40, true, false, true},
        {"24 fans out", 24, true, true, false},
        {"24, clicked before its fan opened", 24, true, false, false},
        {"3", 3, true, true, false},
        {"40, menu closed", 40, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state = test::makeState();
        state->settingsPath = folder / "KarvonaNativeMap.ini";
        state->settings.source = DataSource::MapGenie;
        state->settings.overlay_enabled = true;
        state->settings.cluster_pins = true;
        state->menuOpen = c.menuOpen;
        // The clicked cluster, stacked on one point, and a larger one elsewhere that must not be
        // listed.
        std::set<std::pair<int32_t, int32_t>> members;
        for (int32_t i = 0; i < c.members; ++i) {
            const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, 1100, 700);
            members.emplace(ref.source, ref.index);
        }
        for (int32_t i = 0; i < 30; ++i) {
            test::addMarker(*state, kSourceMapGenie, 1500, 300);
        }
        const auto send = [&](WindowEventKind kind) {
            WindowEvent event;
            event.kind = kind;
            event.x = 1100;
            event.y = 700;
            input.handleEvent(*state, &bridge, event, 96.0f);
        };
        const auto draw = [&] { drawFrame(*state, player, 1920.0f, 1080.0f); };
        draw();
        ASSERT_EQ(state->clusterHits.size(), 2u);
        ASSERT_EQ(state->clusterHits[0].count + state->clusterHits[1].count, c.members + 30);
        state->menuTab = MenuTab::Filters;
        send(WindowEventKind::MouseMove);
        if (c.hoveredFirst) {
            draw();
        }
        send(WindowEventKind::MouseDown);
        draw();
        if (!c.listed) {
            EXPECT_EQ(state->menuTab, MenuTab::Filters);
            EXPECT_TRUE(state->searchResults.empty());
            continue;
        }
        EXPECT_EQ(state->menuTab, MenuTab::Search);
        EXPECT_TRUE(state->menuOpen);
        std::set<std::pair<int32_t, int32_t>> rows;
        for (const MenuRow& row : state->menuRows) {
            EXPECT_EQ(row.kind, RowKind::ResultRow);
            rows.emplace(row.marker.source, row.marker.index);
        }
        EXPECT_EQ(state->menuRows.size(), members.size()) << "each marker once";
        EXPECT_EQ(rows, members);
    }
}

TEST_F(WindowInput, DraggingTheTrackerMovesItLiveAndSavesOnRelease) {
    click(520, 100);
    ASSERT_TRUE(input.trackerDragging);
    input.mouseMove(*state, 100, 50);  // grab point 220, 60 from the corner: clamped to 0
    EXPECT_FLOAT_EQ(state->settings.tracker_x, 0);
    EXPECT_FLOAT_EQ(state->settings.tracker_y, 0);
    input.mouseMove(*state, 900, 500);
    EXPECT_FLOAT_EQ(state->settings.tracker_x, 680);
    EXPECT_FLOAT_EQ(state->settings.tracker_y, 440);
    EXPECT_FALSE(std::filesystem::exists(state->settingsPath));  // written once, at the end
    state->trackerRect = Rect{680, 440, 980, 540};               // where the next frame drew it
    const WindowEventReply reply = send(WindowEventKind::MouseUp);
    EXPECT_TRUE(reply.handled && reply.releaseMouse);
    EXPECT_FALSE(input.trackerDragging);
    Settings saved;
    saved.load(state->settingsPath);
    EXPECT_FLOAT_EQ(saved.tracker_x, 680);
    EXPECT_FLOAT_EQ(saved.tracker_y, 440);
    // Released without a drag: the default processing.
    EXPECT_FALSE(send(WindowEventKind::MouseUp).handled);
}

TEST_F(WindowInput, MessagesAreTranslatedOnlyWhileTheyAreForTheOverlay) {
    const WindowEventReply down = send(WindowEventKind::MouseDown, 520, 100);
    EXPECT_TRUE(down.handled && down.captureMouse);
    // Losing the capture ends the drag, and the default processing still follows.
    EXPECT_FALSE(send(WindowEventKind::CaptureLost).handled);
    EXPECT_FALSE(input.trackerDragging);
    EXPECT_TRUE(std::filesystem::exists(state->settingsPath));
    EXPECT_TRUE(send(WindowEventKind::SetCursor).handled);
    // Client pixels at 192 dpi become DIPs.
    WindowEvent move;
    move.kind = WindowEventKind::MouseMove;
    move.x = 1000;
    move.y = 600;
    EXPECT_TRUE(input.handleEvent(*state, &bridge, move, 192.0f).handled);
    EXPECT_FLOAT_EQ(state->mouseX, 500);
    EXPECT_FLOAT_EQ(state->mouseY, 300);
    // Without a bridge, keys and clicks are not taken; with the menu closed nothing is.
    WindowEvent keyEvent;
    keyEvent.kind = WindowEventKind::KeyDown;
    keyEvent.virtualKey = kKeyEscape;
    EXPECT_FALSE(input.handleEvent(*state, nullptr, keyEvent, 96.0f).handled);
    EXPECT_TRUE(menuCalls.empty());
    EXPECT_TRUE(input.handleEvent(*state, &bridge, keyEvent, 96.0f).handled);
    EXPECT_EQ(menuCalls, std::vector<bool>{false});
    for (WindowEventKind kind :
         {WindowEventKind::MouseMove, WindowEventKind::MouseDown, WindowEventKind::Wheel,
          WindowEventKind::Char, WindowEventKind::KeyDown, WindowEventKind::SetCursor}) {
        EXPECT_FALSE(send(kind, 520, 100).handled) << static_cast<int>(kind);
    }
    EXPECT_FALSE(input.trackerDragging);
}

TEST_F(WindowInput, WheelScrollsTheCardOrTheMenu) {
    state->pinned = pin(900, 500);
    state->cardScroll = 50;
    input.wheel(*state, 1600, 300, -120);
    EXPECT_FLOAT_EQ(state->cardScroll, 94);
    input.wheel(*state, 1600, 300, 360);
    EXPECT_FLOAT_EQ(state->cardScroll, 0);
    input.wheel(*state, 1600, 300, -60);  // half a notch of a fine wheel
    EXPECT_FLOAT_EQ(state->cardScroll, 22);
    // Without a selection the card does not scroll.
    state->pinned = MarkerRef{0, -1};
    state->hovered = MarkerRef{0, -1};
    input.wheel(*state, 1600, 300, -120);
    EXPECT_FLOAT_EQ(state->cardScroll, 22);
    state->menuScrollMax = 0;
    input.wheel(*state, 100, 300, -120);
    EXPECT_FLOAT_EQ(state->menuScroll, 0);
}

TEST_F(WindowInput, MouseMovesHoverPinsOutsideThePanelAndTheCard) {
    const MarkerRef target = pin(900, 500);
    state->cardScroll = 30;
    input.mouseMove(*state, 910, 505);
    EXPECT_EQ(state->hovered, target);
    EXPECT_FLOAT_EQ(state->cardScroll, 0);
    // Over the panel the hover stays as it was.
    input.mouseMove(*state, 100, 100);
    EXPECT_FLOAT_EQ(state->mouseX, 100);
    EXPECT_EQ(state->hovered, target);
    input.mouseMove(*state, 1000, 900);
    EXPECT_EQ(state->hovered, (MarkerRef{0, -1}));
}

TEST_F(WindowInput, SearchBoxKeysAndPaste) {
    state->searchActive = true;
    services.control = true;
    std::u16string hundred;
    for (int i = 0; i < 100; ++i) {
        hundred.push_back(static_cast<char16_t>(u'a' + i % 26));
    }
    services.clipboard = hundred;
    state->menuScroll = 80;
    key('V');
    EXPECT_EQ(state->searchText, hundred.substr(0, 48));
    EXPECT_TRUE(state->searchDirty);
    EXPECT_FLOAT_EQ(state->menuScroll, 0);
    // Line breaks and other control units are dropped, not counted.
    state->searchText.clear();
    services.clipboard = u"Old\r\nMill\t\x7f!";
    key('V');
    EXPECT_EQ(state->searchText, u"OldMill!");
    // A clipboard that will not open leaves the text alone; V without Ctrl is no paste.
    services.clipboardOpens = false;
    key('V');
    services.clipboardOpens = true;
    services.control = false;
    key('V');
    EXPECT_EQ(state->searchText, u"OldMill!");
    key(kKeyBackspace);
    EXPECT_EQ(state->searchText, u"OldMill");
    // Menu keys are text keys here: 'H' does not flip hide_collected.
    key('H');
    EXPECT_FALSE(state->settings.hide_collected);
    key(kKeyEscape);
    EXPECT_FALSE(state->searchActive);
    EXPECT_TRUE(menuCalls.empty());

    // Enter pins the first result.
    const MarkerRef first = pin(10, 10);
    MenuRow row;
    row.kind = RowKind::ResultRow;
    row.marker = first;
    state->menuRows = {row};
    state->searchResults = {first};
    state->searchActive = true;
    key(kKeyEnter);
    EXPECT_FALSE(state->searchActive);
    EXPECT_EQ(state->pinned, first);
}

TEST_F(WindowInput, FixedMenuKeys) {
    state->settings.source = DataSource::Both;
    key(kKeyTab);
    EXPECT_EQ(state->settings.source, DataSource::Gamersky);
    key(kKeySlash);
    EXPECT_EQ(state->menuTab, MenuTab::Search);
    EXPECT_TRUE(state->searchActive);
    key(kKeyEscape);
    state->menuTab = MenuTab::Filters;
    key('F');
    EXPECT_FALSE(state->searchActive);
    services.control = true;
    key('F');
    EXPECT_TRUE(state->searchActive);
    state->searchActive = false;
    key('H');
    EXPECT_TRUE(state->settings.hide_collected);
    key(kKeyOpenBracket);
    EXPECT_EQ(state->settings.sync_delay_ms, 35);
    key('O');
    EXPECT_FALSE(state->settings.overlay_enabled);
    state->pinned = pin(50, 50);
    key('C');
    EXPECT_EQ(state->markers.progress.collected.size(), 1u);
    key('G');
    EXPECT_TRUE(bridge.takeTeleport().has_value());
    EXPECT_EQ(menuCalls, std::vector<bool>{false});  // the teleport closed the menu
    state->menuOpen = true;
    key('N');
    EXPECT_EQ(menuCalls, (std::vector<bool>{false, false}));
    // Other quick keys are not menu keys: with the collect key set to K, K does nothing.
    state->menuOpen = true;
    state->settings.quickCollectKeyCode = 'K';
    key('K');
    EXPECT_EQ(state->markers.progress.collected.size(), 1u);
    EXPECT_EQ(menuCalls.size(), 2u);
}

}  // namespace
}  // namespace kmap
