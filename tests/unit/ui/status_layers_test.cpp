// The nearby HUD, the status banner and the toast.

#include <gtest/gtest.h>

#include "ui/hud_layer.h"
#include "ui/layers.h"
#include "ui/text_measure.h"
#include "model/toast_message.h"
#include "ui/toast.h"
#include "ui_fixture.h"

namespace kmap {
namespace {

// The HUD's marker titles, nearest first.
std::vector<std::string> hudTitles(const OverlayState& state) {
    std::vector<std::string> titles;
    for (const DrawCommand& command : state.drawList.commands()) {
        if (command.kind == DrawKind::Text && command.style == TextStyle::Small &&
            command.y0 >= 48) {
            titles.push_back(toNarrow(state.drawList.textOf(command)));
        }
    }
    return titles;
}

TEST(NearbyHud, RangeIsInclusiveAt450Metres) {
    struct Case {
        double distance;
        bool listed;
    };
    for (const Case c : {Case{449.9, true}, Case{450.0, true}, Case{450.1, false}}) {
        auto state = test::makeState();
        state->settings.source = DataSource::MapGenie;
        test::addMarker(*state, kSourceMapGenie, 100 + c.distance, 200, 0, u"Crate");
        drawNearbyHud(*state, *state, test::playerAt(100, 200));
        EXPECT_EQ(hudTitles(*state).size(), c.listed ? 1u : 0u) << c.distance;
        EXPECT_EQ(state->drawList.size() == 0, !c.listed) << "no empty panel at " << c.distance;
    }
}

TEST(NearbyHud, NearestThreeUncollectedOfVisibleCategories) {
    auto state = test::makeState();
    state->settings.source = DataSource::Both;
    state->settings.offset_wx = 30;  // every marker 30 m east of where it is stored
    test::addMarker(*state, kSourceGamersky, 170, 0, 0, u"Far");             // 200 m
    test::addMarker(*state, kSourceGamersky, -30, 10, 0, u"Nearest");        // 10 m
    test::addMarker(*state, kSourceGamersky, 0, 50, 1, u"Hidden");           // hidden category
    test::addMarker(*state, kSourceGamersky, 0, 20, 0, u"Collected");        // collected
    test::addMarker(*state, kSourceMapGenie, -30, -40, -1, u"No category");  // 40 m
    test::addMarker(*state, kSourceMapGenie, 70, 0, 0, u"Fourth");           // 100 m
    state->markers.progress.collected.insert(markerKey(kSourceGamersky, 4));
    drawNearbyHud(*state, *state, test::playerAt(0, 0));
    EXPECT_EQ(hudTitles(*state), (std::vector<std::string>{"Nearest", "No category", "Fourth"}));
    // Three rows: the panel's bottom at 56 + 3 x 28 = 140.
    const DrawCommand& panel = state->drawList.commands()[0];
    EXPECT_EQ(panel.rect(), (Rect{1920 - 290, 20, 1920 - 20, 140}));
    EXPECT_NE(test::findText(state->drawList, u"Nearby Collectibles"), nullptr);
    const DrawCommand* distance = test::findText(state->drawList, u"10 m");
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->rect(), (Rect{1920 - 20 - 58, 48, 1920 - 20 - 6, 48 + 26}));
    EXPECT_EQ(distance->style, TextStyle::Button);

    // hide_collected plays no part: a collected marker never shows.
    state->settings.hide_collected = false;
    state->settings.source = DataSource::Gamersky;
    state->drawList.clear();
    drawNearbyHud(*state, *state, test::playerAt(0, 0));
    EXPECT_EQ(hudTitles(*state), (std::vector<std::string>{"Nearest", "Far"}));
}

TEST(NearbyHud, PanelHeightFollowsTheRows) {
    for (const int count : {1, 2, 3, 4}) {
        auto state = test::makeState();
        state->settings.source = DataSource::MapGenie;
        for (int i = 0; i < count; ++i) {
            test::addMarker(*state, kSourceMapGenie, 10.0 * (i + 1), 0);
        }
        drawNearbyHud(*state, *state, test::playerAt(0, 0));
        const float rows = static_cast<float>(std::min(count, 3));
        EXPECT_FLOAT_EQ(state->drawList.commands()[0].y1, 56 + 28 * rows) << count;
    }
}

TEST(StatusBanner, TextCountsAndState) {
    struct Case {
        const char* name;
        DataSource source;
        bool enabled;
        const char16_t* text;
        float strokeRed;
    };
    const Case cases[] = {
        {"MapGenie", DataSource::MapGenie, true,
         u"KARVONA OVERLAY  ·  MapGenie EN  |  ON (2)  |  1/4 all  |  [N] Menu  [O] Toggle  [[/]] "
         u"Sync(40ms)",
         56 / 255.0f},
        {"Gamersky, hidden", DataSource::Gamersky, false,
         u"KARVONA OVERLAY  ·  Gamersky ZH  |  HIDDEN (2)  |  2/3 all  |  [N] Menu  [O] Toggle  "
         u"[[/]] Sync(40ms)",
         1.0f},
        {"both", DataSource::Both, true,
         u"KARVONA OVERLAY  ·  Gamersky + MapGenie  |  ON (2)  |  3/7 all  |  [N] Menu  [O] Toggle "
         u" "
         u"[[/]] Sync(40ms)",
         56 / 255.0f},
    };
    for (const Case& c : cases) {
        auto state = test::makeState();
        state->settings.source = c.source;
        state->settings.overlay_enabled = c.enabled;
        // The counts of every category of the shown sources, hidden ones too.
        auto& gs = state->markers.databaseOf(kSourceGamersky).categories;
        gs[0].total = 2;
        gs[0].collected = 1;
        gs[1].total = 1;
        gs[1].collected = 1;
        state->markers.databaseOf(kSourceMapGenie).categories[1].total = 4;
        state->markers.databaseOf(kSourceMapGenie).categories[1].collected = 1;
        state->pinHits.resize(2);
        drawStatusBanner(*state, *state, PlayerState{});
        const DrawList& list = state->drawList;
        ASSERT_EQ(list.size(), 3u) << c.name;
        EXPECT_EQ(test::textsOf(list)[0], toNarrow(c.text)) << c.name;
        EXPECT_FLOAT_EQ(list.commands()[1].color.r, c.strokeRed) << c.name;
        EXPECT_EQ(list.commands()[2].style, TextStyle::Button);
    }
}

TEST(StatusBanner, WidthShrinksBelow880Dips) {
    struct Case {
        float view;
        float left;
        float right;
    };
    for (const Case c :
         {Case{1920, 550, 1370}, Case{880, 30, 850}, Case{879, 30, 849}, Case{640, 30, 610}}) {
        auto state = test::makeState();
        state->viewWidth = c.view;
        drawStatusBanner(*state, *state, PlayerState{});
        const DrawCommand& box = state->drawList.commands()[0];
        EXPECT_EQ(box.rect(), (Rect{c.left, 14, c.right, 44})) << c.view;
        EXPECT_FLOAT_EQ(box.radius, 15);
    }
}

TEST(StatusBanner, PinCountIsThisFramesPins) {
    auto state = test::makeState();
    state->settings.source = DataSource::MapGenie;
    test::addMarker(*state, kSourceMapGenie, 500, 400);
    test::addMarker(*state, kSourceMapGenie, 600, 400);
    test::addMarker(*state, kSourceMapGenie, 9000, 400);  // off screen
    drawFrame(*state, PlayerState{}, 1920, 1080);
    const auto texts = test::textsOf(state->drawList);
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts[0].find("|  ON (2)  |"), std::string::npos) << texts[0];
    state->settings.overlay_enabled = false;
    drawFrame(*state, PlayerState{}, 1920, 1080);
    EXPECT_NE(test::textsOf(state->drawList)[0].find("|  HIDDEN (0)  |"), std::string::npos);
}

TEST(Toast, WidthFollowsTheTextLength) {
    struct Case {
        size_t length;
        float width;
    };
    for (const Case c : {Case{0, 200}, Case{1, 200}, Case{11, 200}, Case{12, 212}, Case{35, 534},
                         Case{40, 540}, Case{200, 540}}) {
        const Rect rect = toastRect(1280, c.length);
        EXPECT_FLOAT_EQ(rect.width(), c.width) << c.length;
        EXPECT_FLOAT_EQ(rect.left, (1280 - c.width) / 2) << c.length;
        EXPECT_FLOAT_EQ(rect.top, 54);
        EXPECT_FLOAT_EQ(rect.bottom, 88);
    }
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.right > a.left && b.right > b.left && a.right > b.left && b.right > a.left &&
           a.bottom > b.top && b.bottom > a.top;
}

TEST(Toast, KeepsClearOfThePanels) {
    const std::u16string_view text = u"Synced with the game: +3 collected";
    struct Case {
        const char* name;
        std::vector<Rect> panels;
        bool atTheTop;  // at y 54, under the banner
        bool fullWidth;
    };
    const Case cases[] = {
        {"nothing else: centred under the banner", {}, true, true},
        {"the card pushed left by the tracker: the toast moves left of it",
         {Rect{636, 58, 956, 222}, Rect{966, 200, 1258, 400}},
         true,
         true},
        {"menu and card leave a narrow gap: a box just wide enough for the text",
         {Rect{20, 54, 350, 694}, Rect{636, 58, 956, 264}, Rect{966, 200, 1258, 400}},
         true,
         false},
        {"the whole top taken: below the panels", {Rect{0, 40, 1280, 300}}, false, true},
    };
    for (const Case& c : cases) {
        const Rect toast = placeToast(1280, 720, text, c.panels);
        for (const Rect& panel : c.panels) {
            EXPECT_FALSE(overlaps(toast, panel))
                << c.name << ": " << ::testing::PrintToString(toast);
        }
        EXPECT_EQ(toast.top == 54, c.atTheTop) << c.name;
        EXPECT_GE(toast.top, 54) << c.name;
        EXPECT_FLOAT_EQ(toast.height(), 34) << c.name;
        EXPECT_GE(toast.left, 0) << c.name;
        EXPECT_LE(toast.right, 1280) << c.name;
        EXPECT_EQ(toast.width() == toastRect(1280, text.size()).width(), c.fullWidth) << c.name;
        EXPECT_TRUE(textFits(text, TextStyle::Centered, toast.width())) << c.name;
    }
    // With no room anywhere the toast keeps its place.
    const Rect everywhere[] = {Rect{0, 0, 1280, 720}};
    EXPECT_EQ(placeToast(1280, 720, text, everywhere), toastRect(1280, text.size()));
}

TEST(Toast, InAFrameItCoversNeitherTheCardNorTheMenuNorTheTracker) {
    auto state = test::makeState();
    const int32_t category = test::addCategory(*state, kSourceMapGenie, 5, 1);
    test::addGroup(*state, kSourceMapGenie, u"Banks", 0x445566, {category});
    state->settings.source = DataSource::MapGenie;
    state->settings.show_tracker = true;
    state->settings.show_map_banner = true;
    state->pinned = test::addMarker(*state, kSourceMapGenie, 500, 400, category);
    showToast(*state, u"Synced with the game: +3 collected", 2.4);
    for (const bool menuOpen : {false, true}) {
        state->menuOpen = menuOpen;
        drawFrame(*state, PlayerState{}, 1280, 720);
        const DrawCommand* toast =
            test::findText(state->drawList, u"Synced with the game: +3 collected");
        ASSERT_NE(toast, nullptr);
        const Rect box = toast->rect();
        ASSERT_GT(state->cardRect.right, state->cardRect.left);
        EXPECT_FALSE(overlaps(box, state->cardRect)) << menuOpen;
        EXPECT_FALSE(overlaps(box, state->trackerRect)) << menuOpen;
        if (menuOpen) {
            EXPECT_FALSE(overlaps(box, state->menuRect));
        }
        EXPECT_GE(box.top, 44 + 8) << "below the banner";
    }
}

TEST(Toast, FullStrengthThenFadesInTheLastHalfSecond) {
    auto state = test::makeState();
    showToast(*state, u"Saved", 2.4);
    EXPECT_EQ(state->toastText, u"Saved");
    EXPECT_DOUBLE_EQ(state->toastTimeLeft, 2.4);
    struct Step {
        double elapsed;
        float alpha;
    };
    for (const Step s :
         {Step{0.0, 1.0f}, Step{1.0, 1.0f}, Step{1.9, 1.0f}, Step{2.15, 0.5f}, Step{2.3, 0.2f}}) {
        state->toastTimeLeft = 2.4 - s.elapsed;
        state->drawList.clear();
        drawToast(*state, *state);
        const auto& commands = state->drawList.commands();
        ASSERT_EQ(commands.size(), 3u);
        EXPECT_NEAR(commands[0].color.a, s.alpha * 0.94f, 1e-5f) << s.elapsed;
        EXPECT_NEAR(commands[1].color.a, s.alpha * 0.90f, 1e-5f) << s.elapsed;
        EXPECT_NEAR(commands[2].color.a, s.alpha, 1e-5f) << s.elapsed;
        EXPECT_EQ(commands[2].style, TextStyle::Centered);
        EXPECT_EQ(state->drawList.textOf(commands[2]), u"Saved");
    }
    // A second toast replaces the first and starts again at full strength.
    state->toastTimeLeft = 0.1;
    showToast(*state, u"Synced with the game: +3 collected", 2.4);
    EXPECT_EQ(state->toastText, u"Synced with the game: +3 collected");
    EXPECT_FLOAT_EQ(toastFade(state->toastTimeLeft), 1.0f);
}

}  // namespace
}  // namespace kmap
