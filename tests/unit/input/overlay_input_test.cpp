#include "input/overlay_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "input_fixture.h"
#include "model/menu_list.h"
#include "ui/layers.h"
#include "ui/menu_panel.h"

namespace kmap {
namespace {

struct InputFixture : ::testing::Test {
    InputFixture() {
        state = std::make_unique<OverlayState>();
        state->strings.load(std::filesystem::path(), "en");
        state->settingsPath =
            std::filesystem::temp_directory_path() / "kmap-tests" / "input" / "menu-clicks.ini";
        std::filesystem::create_directories(state->settingsPath.parent_path());
        input.services = &services;
        state->settings.source = DataSource::MapGenie;
        state->menuOpen = true;
        state->viewWidth = 1280;
        state->viewHeight = 720;
        input.interactiveCallback = [this](bool open) {
            calls.push_back(open);
            state->menuOpen = open;
        };
        drawMenu();
    }

    // The frame on screen: its hit areas are what the next click meets.
    void drawMenu() {
        state->drawList.clear();
        state->buttonHits.clear();
        buildMenuRows(*state, PlayerState{});
        drawMenuPanel(*state, *state, PlayerState{});
    }

    // A click on the button's centre, then the next frame.
    void clickOn(CommandId id) {
        for (const ButtonHit& hit : state->buttonHits) {
            if (hit.id == id) {
                input.mouseDown(*state, bridge, PlayerState{}, (hit.left + hit.right) / 2,
                                (hit.top + hit.bottom) / 2);
                dirtyAfterClick = state->searchDirty;
                drawMenu();
                return;
            }
        }
        ADD_FAILURE() << "no button " << static_cast<int>(id);
    }

    std::unique_ptr<OverlayState> state;
    bool dirtyAfterClick = false;  // searchDirty as the click left it, before the next frame
    GameBridge bridge;
    test::FakeServices services;
    OverlayInput input;
    std::vector<bool> calls;
};

TEST_F(InputFixture, TabsAndTheCloseButton) {
    state->menuScroll = 50;
    state->selectedRow = 3;
    clickOn(CommandId::SettingsTab);
    EXPECT_EQ(state->menuTab, MenuTab::Settings);
    EXPECT_FLOAT_EQ(state->menuScroll, 0);
    EXPECT_EQ(state->selectedRow, 0);
    clickOn(CommandId::SearchTab);
    EXPECT_EQ(state->menuTab, MenuTab::Search);
    clickOn(CommandId::FiltersTab);
    EXPECT_EQ(state->menuTab, MenuTab::Filters);
    EXPECT_TRUE(calls.empty());
    clickOn(CommandId::CloseMenu);
    EXPECT_EQ(calls, std::vector<bool>{false});
}

TEST_F(InputFixture, TypingIntoTheSearchBox) {
    // Typing before the box is focused goes nowhere.
    input.charInput(*state, u'x');
    EXPECT_TRUE(state->searchText.empty());
    clickOn(CommandId::SearchTab);
    EXPECT_FALSE(state->searchActive);
    clickOn(CommandId::SearchBox);
    EXPECT_EQ(state->menuTab, MenuTab::Search);
    EXPECT_TRUE(state->searchActive);
    state->menuScroll = 40;
    for (char16_t unit : std::u16string(u"收\u0008藏\u007F\r卡")) {
        input.charInput(*state, unit);
    }
    EXPECT_EQ(state->searchText, u"收藏卡");
    EXPECT_TRUE(state->searchDirty);
    EXPECT_FLOAT_EQ(state->menuScroll, 0);
    for (int i = 0; i < 60; ++i) {
        input.charInput(*state, u'a');
    }
    EXPECT_EQ(state->searchText.size(), kSearchTextLimit);
    // A click anywhere ends the typing; the clear button empties text and results.
    drawMenu();
    state->searchResults = {MarkerRef{1, 0}};
    clickOn(CommandId::SearchClear);
    EXPECT_FALSE(state->searchActive);
    EXPECT_TRUE(state->searchText.empty());
    EXPECT_TRUE(state->searchResults.empty());
    EXPECT_FALSE(state->searchDirty);
}

TEST_F(InputFixture, TagsSearchForTheListsBuiltInText) {
    state->menuTab = MenuTab::Search;
    drawMenu();
    clickOn(searchTagCommand(3));
    EXPECT_EQ(state->searchText, u"Safehouse");
    EXPECT_TRUE(dirtyAfterClick);
    EXPECT_FALSE(state->searchDirty);  // the next frame searched
    // With both sources and a UI language other than exactly "zh" the list stays English.
    state->settings.source = DataSource::Both;
    state->settings.ui_language = "zh-CN";
    clickOn(searchTagCommand(0));
    EXPECT_EQ(state->searchText, u"Card");
    state->settings.ui_language = "zh";
    clickOn(searchTagCommand(0));
    EXPECT_EQ(state->searchText, u"收藏卡");
}

TEST_F(InputFixture, ListClicksSelectTheRowUnderThePointer) {
    state->menuTab = MenuTab::Settings;
    drawMenu();
    const Rect list = state->menuListRect;
    struct Case {
        float y;
        int32_t selected;
    };
    // 30.9 below the top is still row 0, 31 is row 1; with the list scrolled 31 further the
    // same point is one row on. Each click also runs the row's setting command. Rows 10, 13 and 14
    // carry buttons on their right, so click left.
    for (const Case& c : {Case{list.top + 30.9f, 0}, Case{list.top + 31, 1}}) {
        input.mouseDown(*state, bridge, PlayerState{}, list.left + 20, c.y);
        EXPECT_EQ(state->selectedRow, c.selected) << c.y;
    }
    state->menuScroll = 31;
    input.mouseDown(*state, bridge, PlayerState{}, list.left + 20, list.top + 31);
    EXPECT_EQ(state->selectedRow, 2);
    EXPECT_TRUE(calls.empty());

    // Below the last row of a short list nothing is selected.
    state->menuTab = MenuTab::Search;
    state->searchResults = {MarkerRef{1, 0}, MarkerRef{1, 1}};
    state->searchDirty = false;  // the language row clicked above asked for a new search
    state->menuScroll = 0;
    drawMenu();
    ASSERT_EQ(state->selectedRow, 1);  // kept within the two rows
    input.mouseDown(*state, bridge, PlayerState{}, list.left + 20,
                    state->menuListRect.top + 2 * 31 + 10);
    EXPECT_EQ(state->selectedRow, 1);
    input.mouseDown(*state, bridge, PlayerState{}, list.left + 20, state->menuListRect.top + 10);
    EXPECT_EQ(state->selectedRow, 0);
}

TEST_F(InputFixture, WheelScrollsTheMenuWithinItsRange) {
    state->menuScrollMax = 100;
    const float x = state->menuRect.left + 10;
    const float y = state->menuRect.top + 300;
    input.wheel(*state, x, y, -120);
    EXPECT_FLOAT_EQ(state->menuScroll, 68);
    input.wheel(*state, x, y, -60);
    EXPECT_FLOAT_EQ(state->menuScroll, 100);
    input.wheel(*state, x, y, 480);
    EXPECT_FLOAT_EQ(state->menuScroll, 0);
    // Outside the panel nothing scrolls.
    input.wheel(*state, 900, 300, -120);
    EXPECT_FLOAT_EQ(state->menuScroll, 0);
}

TEST_F(InputFixture, MenuKeyFromTheKeyboardCallbackTogglesTheMenu) {
    bridge.menuKeyPressed = true;
    state->toastTimeLeft = 0.01;
    input.frame(*state, bridge, PlayerState{}, nullptr, 96.0f, 0.05);
    EXPECT_EQ(calls, std::vector<bool>{false});
    EXPECT_FALSE(bridge.menuKeyPressed);
    EXPECT_DOUBLE_EQ(state->toastTimeLeft, 0.0);
    EXPECT_DOUBLE_EQ(state->clockSeconds, 0.05);
    input.frame(*state, bridge, PlayerState{}, nullptr, 96.0f, 0.05);
    EXPECT_EQ(calls.size(), 1u);
    bridge.menuKeyPressed = true;
    input.frame(*state, bridge, PlayerState{}, nullptr, 96.0f, 0.05);
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace kmap
