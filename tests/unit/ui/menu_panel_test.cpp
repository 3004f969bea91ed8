#include "ui/menu_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/layers.h"
#include "ui/menu_rows.h"
#include "model/search.h"
#include "ui/text_measure.h"
#include "ui_fixture.h"

namespace kmap {
namespace {

// Both sources with one group "Collectibles" holding the fixture's two categories (the first
// visible, the second hidden), the built-in English texts and the menu open.
std::unique_ptr<OverlayState> makeMenuState(float width = 1280, float height = 720) {
    auto state = test::makeState();
    for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
        MarkerDatabase& database = state->markers.databaseOf(source);
        Group group;
        group.source = source;
        group.displayName = u"Collectibles";
        group.color = 0xAA5500;
        group.expanded = true;
        group.categoryIndices = {0, 1};
        database.groups.push_back(group);
    }
    state->strings.load(std::filesystem::path(), "en");
    state->menuOpen = true;
    state->viewWidth = width;
    state->viewHeight = height;
    return state;
}

void drawMenu(OverlayState& state, const PlayerState& player = PlayerState{}) {
    state.drawList.clear();
    state.buttonHits.clear();
    buildMenuRows(state, player);
    drawMenuPanel(state, state, player);
}

const DrawCommand* textCommand(const OverlayState& state, std::u16string_view text) {
    for (const DrawCommand& command : state.drawList.commands()) {
        if (command.kind == DrawKind::Text && state.drawList.textOf(command) == text) {
            return &command;
        }
    }
    return nullptr;
}

std::vector<std::u16string> textsIn(const OverlayState& state, const Rect& region) {
    std::vector<std::u16string> texts;
    for (const DrawCommand& command : state.drawList.commands()) {
        if (command.kind == DrawKind::Text && command.y0 >= region.top &&
            command.y1 <= region.bottom) {
            texts.emplace_back(state.drawList.textOf(command));
        }
    }
    return texts;
}

size_t countTexts(const OverlayState& state, std::u16string_view text) {
    size_t count = 0;
    for (const DrawCommand& command : state.drawList.commands()) {
        if (command.kind == DrawKind::Text && state.drawList.textOf(command) == text) {
            ++count;
        }
    }
    return count;
}

const ButtonHit* hitOf(const OverlayState& state, CommandId id) {
    for (const ButtonHit& hit : state.buttonHits) {
        if (hit.id == id) {
            return &hit;
        }
    }
    return nullptr;
}

// A drawn button is active when its fill is the accent at 0.24 (0.36 hovered).
bool buttonActive(const OverlayState& state, CommandId id) {
    const ButtonHit* hit = hitOf(state, id);
    if (hit == nullptr) {
        ADD_FAILURE() << "no button " << static_cast<int>(id);
        return false;
    }
    const Rect rect{hit->left, hit->top, hit->right, hit->bottom};
    for (const DrawCommand& command : state.drawList.commands()) {
        if (command.kind == DrawKind::FillRoundedRect && command.rect() == rect) {
            return command.color.a == 0.24f || command.color.a == 0.36f;
        }
    }
    ADD_FAILURE() << "button " << static_cast<int>(id) << " has no fill";
    return false;
}

TEST(MenuPanel, WidthFollowsTheViewWithinItsBounds) {
    struct Case {
        float width;
        float right;
    };
    for (const Case& c : {Case{1000, 350}, Case{2000, 415}, Case{1600, 356}}) {
        auto state = makeMenuState(c.width, 800);
        drawMenu(*state);
        EXPECT_EQ(state->menuRect, (Rect{20, 54, c.right, 774})) << c.width;
        EXPECT_EQ(state->drawList.commands()[0].rect(), state->menuRect);
    }
}

TEST(MenuPanel, HeaderTabsAndWhereEachTabsListBegins) {
    struct Case {
        MenuTab tab;
        float listTop;
        std::vector<CommandId> controls;
    };
    const Case cases[] = {
        {MenuTab::Filters,
         54 + 162,
         {CommandId::SourceGamersky, CommandId::SourceMapGenie, CommandId::SourceBoth,
          CommandId::CorePreset, CommandId::AllPreset, CommandId::NonePreset,
          CommandId::UnseenPreset}},
        {MenuTab::Search,
         54 + 164,
         {CommandId::SearchBox, searchTagCommand(0), searchTagCommand(1), searchTagCommand(2),
          searchTagCommand(3), searchTagCommand(4)}},
        {MenuTab::Settings, 54 + 98, {}},
    };
    for (const Case& c : cases) {
        auto state = makeMenuState();
        state->menuTab = c.tab;
        state->mapView.open = false;
        drawMenu(*state);
        std::vector<CommandId> ids;
        for (const ButtonHit& hit : state->buttonHits) {
            ids.push_back(hit.id);
        }
        std::vector<CommandId> expected = {CommandId::LanguageButton, CommandId::CloseMenu,
                                           CommandId::FiltersTab, CommandId::SearchTab,
                                           CommandId::SettingsTab};
        expected.insert(expected.end(), c.controls.begin(), c.controls.end());
        if (c.tab == MenuTab::Settings) {
            // Only the visible rows' minus and plus buttons follow; none of them lies this high.
            ids.resize(expected.size());
        }
        EXPECT_EQ(ids, expected) << static_cast<int>(c.tab);
        EXPECT_FLOAT_EQ(state->menuListRect.top, c.listTop);
        EXPECT_EQ(state->menuListRect, (Rect{26, c.listTop, 344, 644}));
        EXPECT_TRUE(buttonActive(*state, static_cast<CommandId>(2 + static_cast<int>(c.tab))));
        EXPECT_NE(textCommand(*state, u"○ Open the world map (M) to show the pins"), nullptr);
    }
    // The language button shows the upper-case code without a language file; the tabs split
    // the inner width in three with gaps of 5.
    auto state = makeMenuState();
    drawMenu(*state);
    EXPECT_NE(textCommand(*state, u"EN"), nullptr);
    const ButtonHit* search = hitOf(*state, CommandId::SearchTab);
    ASSERT_NE(search, nullptr);
    EXPECT_FLOAT_EQ(search->left, 32 + 296.0f / 3 + 5);
    EXPECT_FLOAT_EQ(search->top, 54 + 62);
    EXPECT_FLOAT_EQ(search->bottom, 54 + 90);
}

TEST(MenuPanel, StatusLineCountsThisFramesPins) {
    auto state = makeMenuState();
    state->pinHits.resize(42);
    drawMenu(*state);
    const DrawCommand* status =
        textCommand(*state, u"● Synced to the game's map  (42 pins visible)");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->style, TextStyle::Small);
    EXPECT_FLOAT_EQ(status->color.g, 217.0f / 255.0f);
}

TEST(MenuPanel, OnlyTheUnseenPresetCanBeActive) {
    auto state = makeMenuState();
    state->settings.source = DataSource::MapGenie;
    drawMenu(*state);
    EXPECT_FALSE(buttonActive(*state, CommandId::UnseenPreset));
    EXPECT_TRUE(buttonActive(*state, CommandId::SourceMapGenie));
    EXPECT_FALSE(buttonActive(*state, CommandId::SourceBoth));
    state->settings.hide_collected = true;
    drawMenu(*state);
    EXPECT_TRUE(buttonActive(*state, CommandId::UnseenPreset));
    EXPECT_FALSE(buttonActive(*state, CommandId::CorePreset));
}

TEST(MenuPanel, SearchTagListAndActiveTag) {
    struct Case {
        const char* name;
        DataSource source;
        const char* language;
        std::u16string_view text;
        int activeTag;  // -1: none
        std::u16string_view firstLabel;
    };
    const Case cases[] = {
        {"MapGenie uses the English tags", DataSource::MapGenie, "zh", u"Card", 0, u"Card"},
        {"Gamersky uses the Chinese tags", DataSource::Gamersky, "en", u"Card", -1, u"收藏卡"},
        {"a Chinese tag on Gamersky", DataSource::Gamersky, "en", u"藏身处", 3, u"收藏卡"},
        {"both with zh: Chinese", DataSource::Both, "zh", u"火烈鸟", 1, u"收藏卡"},
        {"both with zh-CN: English", DataSource::Both, "zh-CN", u"ATM", 4, u"Card"},
        {"the text must match exactly", DataSource::MapGenie, "en", u"card", -1, u"Card"},
    };
    for (const Case& c : cases) {
        auto state = makeMenuState();
        state->menuTab = MenuTab::Search;
        state->settings.source = c.source;
        state->settings.ui_language = c.language;
        state->searchText = c.text;
        drawMenu(*state);
        for (int tag = 0; tag < 5; ++tag) {
            EXPECT_EQ(buttonActive(*state, searchTagCommand(tag)), tag == c.activeTag)
                << c.name << ", tag " << tag;
        }
        const ButtonHit* first = hitOf(*state, searchTagCommand(0));
        ASSERT_NE(first, nullptr);
        const Rect firstRect{first->left, first->top, first->right, first->bottom};
        std::u16string_view label;
        for (const DrawCommand& command : state->drawList.commands()) {
            if (command.kind == DrawKind::Text && command.rect() == firstRect) {
                label = state->drawList.textOf(command);
            }
        }
        EXPECT_EQ(label, c.firstLabel) << c.name;
        // The five tags share the row's 290 DIPs (gaps of 4), each wide enough for its label.
        float widths = 0;
        float right = first->left - 4;
        for (int tag = 0; tag < 5; ++tag) {
            const ButtonHit* hit = hitOf(*state, searchTagCommand(tag));
            ASSERT_NE(hit, nullptr);
            EXPECT_FLOAT_EQ(hit->left, right + 4) << c.name << ", tag " << tag;
            right = hit->right;
            widths += hit->right - hit->left;
            const std::u16string& text =
                state->strings.translate(searchTagKey(chineseSearchTags(state->settings), tag));
            EXPECT_TRUE(textFits(text, TextStyle::Button, hit->right - hit->left))
                << c.name << ", tag " << tag;
        }
        EXPECT_NEAR(widths, 290.0f, 0.01f) << c.name;
    }
}

TEST(MenuPanel, SearchBoxTextCaretAndClearButton) {
    struct Case {
        std::u16string_view text;
        bool active;
        std::u16string_view shown;
        float boxRight;
    };
    const Case cases[] = {
        {u"", false, u"Search markers or categories (/)", 338},
        {u"", true, u"|", 338},
        {u"bank", true, u"bank|", 310},
        {u"bank", false, u"bank", 310},
    };
    for (const Case& c : cases) {
        auto state = makeMenuState();
        state->menuTab = MenuTab::Search;
        state->searchText = c.text;
        state->searchActive = c.active;
        drawMenu(*state);
        const ButtonHit* box = hitOf(*state, CommandId::SearchBox);
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->right, c.boxRight);
        EXPECT_EQ(hitOf(*state, CommandId::SearchClear) != nullptr, !c.text.empty());
        const DrawCommand* shown = textCommand(*state, c.shown);
        ASSERT_NE(shown, nullptr);
        // The placeholder's magnifier is a ring and a handle before its text, not a glyph.
        const bool placeholder = c.text.empty() && !c.active;
        EXPECT_EQ(shown->rect(),
                  (Rect{placeholder ? 58.0f : 41.0f, 54 + 98, c.boxRight - 8, 54 + 128}));
        EXPECT_EQ(shown->color.r, c.text.empty() ? 112.0f / 255.0f : 1.0f);
        int rings = 0;
        int handles = 0;
        for (const DrawCommand& command : state->drawList.commands()) {
            const bool inBox =
                command.x0 > 32 && command.x0 < 60 && command.y0 > 152 && command.y0 < 182;
            rings += inBox && command.kind == DrawKind::StrokeCircle ? 1 : 0;
            handles += inBox && command.kind == DrawKind::Line ? 1 : 0;
        }
        EXPECT_EQ(rings, placeholder ? 1 : 0);
        EXPECT_EQ(handles, placeholder ? 1 : 0);
    }
}

TEST(MenuPanel, GroupRowsSuffixesAndCounterPills) {
    auto state = makeMenuState();
    state->settings.source = DataSource::Both;
    state->markers.databaseOf(kSourceMapGenie).groups[0].expanded = false;
    state->markers.databaseOf(kSourceMapGenie).categories[0].visible = false;
    drawMenu(*state);
    // The Gamersky group unfolded with both categories, the MapGenie one folded: its header
    // alone, its pill still counting both categories.
    ASSERT_EQ(state->menuRows.size(), 4u);
    EXPECT_EQ(state->menuRows[0].kind, RowKind::GroupRow);
    EXPECT_EQ(state->menuRows[1].kind, RowKind::CategoryRow);
    EXPECT_EQ(state->menuRows[2].categoryIndex, 1);
    EXPECT_EQ(state->menuRows[3].kind, RowKind::GroupRow);
    EXPECT_EQ(state->menuRows[3].source, kSourceMapGenie);
    const DrawCommand* gamersky = textCommand(*state, u"▾ Collectibles [GS]");
    const DrawCommand* mapgenie = textCommand(*state, u"▸ Collectibles [MG]");
    ASSERT_NE(gamersky, nullptr);
    ASSERT_NE(mapgenie, nullptr);
    EXPECT_EQ(gamersky->style, TextStyle::Label);
    // Counter pills: one visible category of two in cyan, none visible in grey.
    const auto gamerskyPill = textsIn(*state, Rect{0, gamersky->y0, 400, gamersky->y1});
    EXPECT_EQ(gamerskyPill.back(), u"1/2");
    const DrawCommand* none = textCommand(*state, u"0/2");
    ASSERT_NE(none, nullptr);
    EXPECT_FLOAT_EQ(none->color.r, 110.0f / 255.0f);

    state->settings.source = DataSource::MapGenie;
    drawMenu(*state);
    EXPECT_NE(textCommand(*state, u"▸ Collectibles"), nullptr);
    EXPECT_EQ(state->menuRows.size(), 1u);
}

TEST(MenuPanel, CategoryRowsShowVisibilityAndCounts) {
    auto state = makeMenuState();
    state->settings.source = DataSource::Gamersky;
    MarkerDatabase& database = state->markers.databaseOf(kSourceGamersky);
    database.categories[0].total = 3;
    database.categories[0].collected = 3;
    database.categories[1].total = 2;
    Category withoutMarkers;
    withoutMarkers.visible = true;
    database.categories.push_back(withoutMarkers);
    database.groups[0].categoryIndices.push_back(2);
    drawMenu(*state);
    const DrawCommand* complete = textCommand(*state, u"3/3");
    const DrawCommand* partial = textCommand(*state, u"0/2");
    const DrawCommand* empty = textCommand(*state, u"0/0");
    ASSERT_NE(complete, nullptr);
    ASSERT_NE(partial, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_FLOAT_EQ(complete->color.g, 217.0f / 255.0f);  // teal
    EXPECT_FLOAT_EQ(partial->color.r, 140.0f / 255.0f);
    EXPECT_FLOAT_EQ(empty->color.r, 140.0f / 255.0f);  // nothing to collect is not complete
    // The visible category's box is filled in its colour with a tick; the hidden one is an
    // outline.
    const float rowTop = state->menuListRect.top + 31;  // row 1: the visible category
    int ticks = 0;
    int outlines = 0;
    for (const DrawCommand& command : state->drawList.commands()) {
        if (command.kind == DrawKind::Line && command.color.r == 9.0f / 255.0f) {
            ++ticks;
        }
        if (command.kind == DrawKind::StrokeRoundedRect && command.radius == 3.0f) {
            ++outlines;
            EXPECT_FLOAT_EQ(command.y0, rowTop + 31 + 1 + 7.5f);
        }
    }
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(outlines, 1);
    EXPECT_NE(textCommand(*state, u"Hidden"), nullptr);
}

TEST(MenuPanel, TheRowUnderTheMouseIsHighlightedInsideTheListOnly) {
    auto state = makeMenuState(1280, 400);  // the list ends at 324, in the middle of row 5
    state->menuTab = MenuTab::Settings;
    const Color hover = colorOf(28, 40, 64, 0.94f);
    auto hoveredRows = [&] {
        int rows = 0;
        for (const DrawCommand& command : state->drawList.commands()) {
            if (command.kind == DrawKind::FillRoundedRect && command.color.r == hover.r &&
                command.color.a == hover.a) {
                ++rows;
            }
        }
        return rows;
    };
    state->mouseX = 100;
    state->mouseY = 152 + 31 * 2 + 10;  // row 2
    drawMenu(*state);
    EXPECT_EQ(hoveredRows(), 1);
    state->mouseY = 152 + 31 * 5 + 25;  // row 5, below the list's bottom edge
    drawMenu(*state);
    EXPECT_EQ(hoveredRows(), 0);
}

TEST(MenuPanel, ResultRowsShowDistanceWithTheWorldOffset) {
    auto state = makeMenuState();
    state->menuTab = MenuTab::Search;
    const MarkerRef marker = test::addMarker(*state, kSourceMapGenie, 0, 100, 0, u"Vault");
    state->searchResults = {marker, MarkerRef{kSourceMapGenie, 7}};
    state->settings.offset_wx = 300.0;
    state->settings.offset_wy = 300.0;
    PlayerState player;
    player.valid = true;
    drawMenu(*state, player);
    EXPECT_NE(textCommand(*state, u"500 m"), nullptr);
    EXPECT_NE(textCommand(*state, u"Vault"), nullptr);
    // The unresolved result keeps its row but draws nothing in it.
    ASSERT_EQ(state->menuRows.size(), 2u);
    const float secondRow = state->menuListRect.top + 31;
    EXPECT_TRUE(textsIn(*state, Rect{0, secondRow, 400, secondRow + 31}).empty());
    // Without a valid player there is no distance.
    drawMenu(*state, PlayerState{});
    EXPECT_EQ(textCommand(*state, u"500 m"), nullptr);
}

TEST(MenuPanel, SettingsValues) {
    struct Case {
        const char* name;
        void (*change)(Settings&);
        CommandId id;
        std::u16string_view value;
        bool highlighted;
    };
    const Case cases[] = {
        {"on", [](Settings&) {}, CommandId::OverlayEnabled, u"ON", true},
        {"off", [](Settings& s) { s.show_nearby_hud = false; }, CommandId::NearbyHud, u"OFF",
         false},
        {"corner", [](Settings& s) { s.tracker_corner = 7; }, CommandId::TrackerPosition,
         u"Bot. right", true},
        {"custom position", [](Settings& s) { s.tracker_x = s.tracker_y = 0; },
         CommandId::TrackerPosition, u"Custom", true},
        {"half custom", [](Settings& s) { s.tracker_x = 5; }, CommandId::TrackerPosition,
         u"Top right", true},
        {"blips off", [](Settings& s) { s.minimap_blips = 0; }, CommandId::MinimapBlips, u"OFF",
         false},
        {"blips", [](Settings& s) { s.minimap_blips = 10; }, CommandId::MinimapBlips, u"10", true},
        {"delay", [](Settings&) {}, CommandId::SyncDelayUp, u"40ms", true},
        {"no delay", [](Settings& s) { s.sync_delay_ms = 0; }, CommandId::SyncDelayUp, u"0ms",
         false},
        {"scale", [](Settings& s) { s.icon_scale = 1.25f; }, CommandId::IconScale, u"1.25x", true},
        {"opacity", [](Settings& s) { s.overlay_opacity = 0.94f; }, CommandId::MarkerOpacity,
         u"94%", true},
        {"no offset", [](Settings&) {}, CommandId::OffsetXUp, u"+0m", false},
        {"offset", [](Settings& s) { s.offset_wy = -20; }, CommandId::OffsetYUp, u"-20m", true},
        {"reset", [](Settings&) {}, CommandId::ResetCalibration, u"Reset", false},
        {"language", [](Settings&) {}, CommandId::LanguageRow, u"[en]", true},
    };
    for (const Case& c : cases) {
        auto state = makeMenuState();
        c.change(state->settings);
        std::u16string value;
        const SettingValue shown = settingValue(*state, c.id, value);
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(shown.highlighted, c.highlighted) << c.name;
    }
}

TEST(MenuPanel, CutSettingsRowsHaveNoMinusOrPlusButtons) {
    // A 400 DIP view: the list runs from 152 to 324, about five and a half rows.
    auto state = makeMenuState(1280, 400);
    state->menuTab = MenuTab::Settings;
    struct Case {
        float scroll;
        bool delayButtons;   // row 10, 47 and 48
        bool offsetButtons;  // row 13, 49 and 50
    };
    for (const Case& c : {Case{150, false, false}, Case{200, true, false}, Case{300, true, true},
                          Case{330, false, true}}) {
        state->menuScroll = c.scroll;
        drawMenu(*state);
        EXPECT_EQ(hitOf(*state, CommandId::SyncDelayDown) != nullptr, c.delayButtons) << c.scroll;
        EXPECT_EQ(hitOf(*state, CommandId::SyncDelayUp) != nullptr, c.delayButtons) << c.scroll;
        EXPECT_EQ(hitOf(*state, CommandId::OffsetXDown) != nullptr, c.offsetButtons) << c.scroll;
        EXPECT_EQ(hitOf(*state, CommandId::OffsetXUp) != nullptr, c.offsetButtons) << c.scroll;
        // A cut row still shows its label and value (the clip cuts them).
        EXPECT_NE(textCommand(*state, u"40ms"), nullptr) << c.scroll;
    }
    // Every button drawn lies wholly inside the list.
    for (const ButtonHit& hit : state->buttonHits) {
        if (hit.id >= CommandId::SyncDelayDown) {
            EXPECT_GE(hit.top, state->menuListRect.top - 1);
            EXPECT_LE(hit.bottom, state->menuListRect.bottom + 1);
        }
    }
}

TEST(MenuPanel, ScrollBoundsVisibleRowsAndThumb) {
    auto state = makeMenuState(1280, 720);
    state->settings.source = DataSource::Gamersky;
    MarkerDatabase& database = state->markers.databaseOf(kSourceGamersky);
    database.groups[0].categoryIndices.assign(299, 0);  // 300 rows with the header
    const Rect& list = state->menuListRect;
    auto thumb = [&]() -> const DrawCommand* {
        for (const DrawCommand& command : state->drawList.commands()) {
            if (command.kind == DrawKind::FillRoundedRect && command.radius == 2.0f) {
                return &command;
            }
        }
        return nullptr;
    };

    state->menuScroll = -40;
    drawMenu(*state);
    const float visible = list.bottom - list.top;  // 644 - 216
    EXPECT_FLOAT_EQ(state->drawnMenuScroll, 0);
    EXPECT_FLOAT_EQ(state->menuScrollMax, 300 * 31 - visible);
    ASSERT_NE(thumb(), nullptr);
    EXPECT_EQ(thumb()->rect(), (Rect{list.right - 5, list.top, list.right - 1, list.top + 26}));
    // Rows 0 .. 1 + trunc(428 / 31) = 14 are drawn: 14 category rows with their counts.
    EXPECT_EQ(countTexts(*state, u"0/0"), 14u);

    state->menuScroll = 1e6f;
    drawMenu(*state);
    EXPECT_FLOAT_EQ(state->drawnMenuScroll, state->menuScrollMax);
    EXPECT_FLOAT_EQ(thumb()->y1, list.bottom);
    // The first row drawn is the one the scroll reaches into.
    const int32_t first = static_cast<int32_t>(state->drawnMenuScroll / 31);
    EXPECT_EQ(countTexts(*state, u"0/0"), static_cast<size_t>(300 - first));

    // A list that fits has no thumb and no scroll.
    database.groups[0].categoryIndices.assign(3, 0);
    drawMenu(*state);
    EXPECT_FLOAT_EQ(state->drawnMenuScroll, 0);
    EXPECT_FLOAT_EQ(state->menuScrollMax, 0);
    EXPECT_EQ(thumb(), nullptr);
}

TEST(MenuPanel, NoLoadedSourceGivesAnEmptyListAndNoScroll) {
    auto state = makeMenuState();
    state->markers.databaseOf(kSourceGamersky).loaded = false;
    state->markers.databaseOf(kSourceMapGenie).loaded = false;
    state->menuScroll = 80;
    state->selectedRow = 5;
    drawMenu(*state);
    EXPECT_TRUE(state->menuRows.empty());
    EXPECT_FLOAT_EQ(state->drawnMenuScroll, 0);
    EXPECT_EQ(state->selectedRow, 0);
}

TEST(MenuPanel, ClosedMenuLeavesNoHitAreas) {
    auto state = makeMenuState();
    state->menuOpen = false;
    PlayerState player;
    player.valid = true;
    drawFrame(*state, player, 1280, 720);
    EXPECT_TRUE(state->buttonHits.empty());
    state->menuOpen = true;
    drawFrame(*state, player, 1280, 720);
    EXPECT_NE(hitOf(*state, CommandId::CloseMenu), nullptr);
}

}  // namespace
}  // namespace kmap
