#include "ui/card_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/layers.h"
#include "ui/text_measure.h"
#include "ui_fixture.h"

namespace kmap {
namespace {

std::vector<CommandId> buttonIds(const OverlayState& state) {
    std::vector<CommandId> ids;
    for (const ButtonHit& hit : state.buttonHits) {
        ids.push_back(hit.id);
    }
    return ids;
}

TEST(DetailCard, HeightButtonsAndHintFollowTheMenuAndThePin) {
    struct Case {
        const char* name;
        bool pinned;
        bool menuOpen;
        float bottom;
        std::vector<CommandId> buttons;
        bool hint;
    };
    using enum CommandId;
    const Case cases[] = {
        // The fallback guide text takes two lines: 88 + 2 x 19 + 8 + the hint (34) or buttons (76).
        {"pinned, menu closed: key hint, no buttons", true, false, 58 + 168, {}, true},
        {"hovered, menu open: three buttons, no close",
         false,
         true,
         58 + 210,
         {ToggleCollected, Teleport, Calibrate},
         false},
        {"pinned, menu open: close button first",
         true,
         true,
         58 + 210,
         {CloseCard, ToggleCollected, Teleport, Calibrate},
         false},
    };
    for (const Case& c : cases) {
        auto state = test::makeState();
        state->viewWidth = 1920;
        state->viewHeight = 1080;
        const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, 500, 400);
        (c.pinned ? state->pinned : state->hovered) = ref;
        state->menuOpen = c.menuOpen;
        drawDetailCard(*state, *state, PlayerState{}, ref);
        EXPECT_EQ(state->cardRect, (Rect{1920 - 390 - 22, 58, 1920 - 22, c.bottom})) << c.name;
        EXPECT_EQ(buttonIds(*state), c.buttons) << c.name;
        const DrawCommand* hint =
            test::findText(state->drawList, u"[C] Toggle Collected   ·   [G] Teleport");
        EXPECT_EQ(hint != nullptr, c.hint) << c.name;
        if (hint != nullptr) {
            EXPECT_EQ(hint->rect(), (Rect{1522, c.bottom - 30, 1884, c.bottom - 6}));
        }
        // The close button is drawn (and has a hit area) only for a pinned card with the menu.
        EXPECT_EQ(test::findText(state->drawList, u"✕") != nullptr, c.pinned && c.menuOpen)
            << c.name;
    }
}

TEST(DetailCard, ButtonRectanglesLabelsAndStates) {
    auto state = test::makeState();
    const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, 500, 400);
    state->pinned = ref;
    state->menuOpen = true;
    state->markers.progress.collected.insert(markerKey(kSourceMapGenie, 1));
    // The mouse over the Teleport button (the card ends at 268 for its two lines of guide).
    state->mouseX = 1800;
    state->mouseY = 268 - 76 + 1;
    drawDetailCard(*state, *state, PlayerState{}, ref);
    ASSERT_EQ(state->buttonHits.size(), 4u);
    const float j = 268 - 76;
    const float half = (1884 - 1522 - 8) * 0.5f + 1522;
    const ButtonHit& collect = state->buttonHits[1];
    EXPECT_EQ((Rect{collect.left, collect.top, collect.right, collect.bottom}),
              (Rect{1522, j, half, j + 32}));
    const ButtonHit& teleport = state->buttonHits[2];
    EXPECT_EQ((Rect{teleport.left, teleport.top, teleport.right, teleport.bottom}),
              (Rect{half + 8, j, 1884, j + 32}));
    const ButtonHit& calibrate = state->buttonHits[3];
    EXPECT_EQ((Rect{calibrate.left, calibrate.top, calibrate.right, calibrate.bottom}),
              (Rect{1522, j + 38, 1884, j + 64}));
    const ButtonHit& close = state->buttonHits[0];
    EXPECT_EQ((Rect{close.left, close.top, close.right, close.bottom}),
              (Rect{1884 - 24, 72 - 2, 1884, 72 + 20}));
    // Collected: the Collect button is active with its collected label; Teleport is hovered.
    const DrawList& list = state->drawList;
    ASSERT_NE(test::findText(list, u"✓ Collected (C)"), nullptr);
    EXPECT_FLOAT_EQ(test::findText(list, u"✓ Collected (C)")->color.a, 1.0f);
    const DrawCommand* teleportLabel = test::findText(list, u"⚡ Teleport Here (G)");
    ASSERT_NE(teleportLabel, nullptr);
    const DrawCommand& teleportFill = *(teleportLabel - 2);
    EXPECT_FLOAT_EQ(teleportFill.color.a, 0.36f);
    EXPECT_FLOAT_EQ(teleportFill.color.r, 1.0f);  // accent 0xFF4DA6
    EXPECT_NE(test::findText(list, u"⊕ Calibrate: Align this pin to player position"), nullptr);

    state->markers.progress.collected.clear();
    state->drawList.clear();
    state->buttonHits.clear();
    drawDetailCard(*state, *state, PlayerState{}, ref);
    EXPECT_NE(test::findText(state->drawList, u"○ Mark Collected (C)"), nullptr);
}

TEST(DetailCard, WidthAndTheTrackerPush) {
    struct Case {
        const char* name;
        float viewWidth;
        Rect tracker;
        float left, right;
    };
    const Case cases[] = {
        {"wide view: 390", 2000, Rect{}, 2000 - 22 - 390, 2000 - 22},
        {"narrow view: raised to 320", 1200, Rect{}, 1200 - 22 - 320, 1200 - 22},
        {"0.21 x 1600", 1600, Rect{}, 1600 - 22 - 336, 1600 - 22},
        {"tracker top right overlaps: card moves left of it", 1920, Rect{1606, 200, 1898, 400},
         1596 - 390, 1596},
        {"tracker top left: no move", 1920, Rect{22, 58, 314, 400}, 1508, 1898},
        {"tracker below the card: no move", 1920, Rect{1606, 368, 1898, 500}, 1508, 1898},
        {"tracker touching the card's left side: no move", 1920, Rect{1400, 100, 1508, 300}, 1508,
         1898},
        // 640 DIPs (a 1280-pixel window at 192 DPI): left of the tracker there is no room.
        {"narrow view, tracker top left: the card stays", 640, Rect{22, 58, 314, 400}, 298, 618},
        {"narrow view, tracker top right: just room", 640, Rect{330, 200, 622, 400}, 0, 320},
        {"narrow view, tracker top right: no room", 640, Rect{326, 200, 618, 400}, 298, 618},
    };
    for (const Case& c : cases) {
        const Rect card = detailCardRect(c.viewWidth, false, c.tracker);
        EXPECT_FLOAT_EQ(card.left, c.left) << c.name;
        EXPECT_FLOAT_EQ(card.right, c.right) << c.name;
        EXPECT_FLOAT_EQ(card.top, 58) << c.name;
        EXPECT_FLOAT_EQ(card.bottom, 368) << c.name;  // the tallest card
    }

    // In a frame: the tracker in the top-right corner (drawn first) pushes the card.
    auto state = test::makeState();
    const int32_t category = test::addCategory(*state, kSourceMapGenie, 5, 1);
    test::addGroup(*state, kSourceMapGenie, u"Banks", 0x445566, {category});
    state->settings.source = DataSource::MapGenie;
    state->pinned = test::addMarker(*state, kSourceMapGenie, 500, 400, category);
    drawFrame(*state, PlayerState{}, 1920, 1080);
    EXPECT_EQ(state->trackerRect, (Rect{1606, 200, 1898, 200 + 24 + 54}));
    EXPECT_EQ(state->cardRect, (Rect{1596 - 390, 58, 1596, 226}));
    state->settings.tracker_corner = 0;
    drawFrame(*state, PlayerState{}, 1920, 1080);
    EXPECT_EQ(state->cardRect, (Rect{1508, 58, 1898, 226}));
}

TEST(DetailCard, HeaderTitleAndCoordinates) {
    struct Case {
        const char* name;
        int32_t source;
        bool pinned;
        int32_t total;
        bool collected;
        bool playerValid;
        const char16_t* header;
        const char16_t* coords;
    };
    const Case cases[] = {
        {"pinned MapGenie marker with progress, player 10 m away", kSourceMapGenie, true, 3, false,
         true, u"MapGenie · Pinned  ·  Bank  ·  1/3",
         u"Coords (510, 400)  ·  Dist 10 m  ·  Uncollected"},
        {"hovered Gamersky marker, category without markers counted, no player", kSourceGamersky,
         false, 0, false, false, u"Gamersky  ·  Bank", u"Coords (510, 400)  ·  Uncollected"},
        {"collected", kSourceGamersky, true, 2, true, true, u"Gamersky · Pinned  ·  Bank  ·  1/2",
         u"Coords (510, 400)  ·  Dist 10 m  ·  Collected ✓"},
    };
    for (const Case& c : cases) {
        auto state = test::makeState();
        state->settings.offset_wx = 10;
        Category& category = state->markers.databaseOf(c.source).categories[0];
        category.total = c.total;
        category.collected = 1;
        const MarkerRef ref = test::addMarker(*state, c.source, 500, 400, 0, u"Vault");
        (c.pinned ? state->pinned : state->hovered) = ref;
        if (c.collected) {
            state->markers.progress.collected.insert(markerKey(c.source, 1));
        }
        PlayerState player = test::playerAt(520, 400);
        player.valid = c.playerValid;
        drawDetailCard(*state, *state, player, ref);
        const DrawList& list = state->drawList;
        const DrawCommand* header = test::findText(list, c.header);
        ASSERT_NE(header, nullptr)
            << c.name << ": " << ::testing::PrintToString(test::textsOf(list));
        // The menu is closed: no close button, so the header reaches the inner right edge.
        EXPECT_EQ(header->rect(), (Rect{1522 + 34, 72, 1884, 72 + 16})) << c.name;
        EXPECT_EQ(header->style, TextStyle::Small);
        // In the category's colour: 0x112233 (Gamersky) or 0x445566 (MapGenie).
        EXPECT_FLOAT_EQ(header->color.b, (c.source == kSourceMapGenie ? 0x66 : 0x33) / 255.0f);
        const DrawCommand* title = test::findText(list, u"Vault");
        ASSERT_NE(title, nullptr) << c.name;
        EXPECT_EQ(title->style, TextStyle::Title);
        EXPECT_EQ(title->rect(), (Rect{1522 + 34, 72 + 16, 1884 - 24, 72 + 38}));
        const DrawCommand* coords = test::findText(list, c.coords);
        ASSERT_NE(coords, nullptr)
            << c.name << ": " << ::testing::PrintToString(test::textsOf(list));
        EXPECT_EQ(coords->rect(), (Rect{1522, 116, 1884, 134})) << c.name;
        EXPECT_FLOAT_EQ(coords->color.r, c.collected ? 56 / 255.0f : 149 / 255.0f) << c.name;
    }
}

TEST(DetailCard, MarkerWithoutCategoryDescriptionOrRegion) {
    auto state = test::makeState();
    state->markers.databaseOf(kSourceMapGenie).regions.clear();
    const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, 500, 400, -1, u"Lone crate");
    state->pinned = ref;
    drawDetailCard(*state, *state, PlayerState{}, ref);
    test::expandPins(state->drawList);
    const auto& commands = state->drawList.commands();
    ASSERT_GE(commands.size(), 4u);
    // Cyan border and a cyan disc pin.
    EXPECT_EQ(commands[1].kind, DrawKind::StrokeRoundedRect);
    EXPECT_FLOAT_EQ(commands[1].color.g, 232 / 255.0f);
    EXPECT_EQ(commands[3].kind, DrawKind::FillCircle);
    EXPECT_FLOAT_EQ(commands[3].x0, 1522 + 13);
    EXPECT_FLOAT_EQ(commands[3].radius, 0.78f * 12.5f);
    EXPECT_FLOAT_EQ(commands[3].color.g, 232 / 255.0f);
    // No category part in the header; the guide falls back to the dim hint.
    EXPECT_NE(test::findText(state->drawList, u"MapGenie · Pinned"), nullptr);
    const DrawCommand* guide = test::findText(
        state->drawList,
        u"(No extra guide text for this marker. You can mark collected or teleport below.)");
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->style, TextStyle::Body);
    EXPECT_FLOAT_EQ(guide->color.r, 112 / 255.0f);
    EXPECT_FLOAT_EQ(guide->color.a, 0.90f);
}

TEST(DetailCard, GuideTextIsClippedAndScrolled) {
    struct Case {
        bool menuOpen;
        float scroll;
        float clipBottom;
    };
    // One line of text: the clip ends 19 DIPs below its top, menu open or not.
    for (const Case c :
         {Case{false, 0, 146 + 19}, Case{true, 0, 146 + 19}, Case{false, 132, 146 + 19}}) {
        auto state = test::makeState();
        const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, 500, 400);
        Marker& marker = state->markers.databaseOf(kSourceMapGenie).markers[0];
        marker.displayDesc = u"Behind the counter.";
        state->pinned = ref;
        state->menuOpen = c.menuOpen;
        state->cardScroll = c.scroll;
        drawDetailCard(*state, *state, PlayerState{}, ref);
        const auto& commands = state->drawList.commands();
        const DrawCommand* guide = test::findText(state->drawList, u"Behind the counter.");
        ASSERT_NE(guide, nullptr);
        const DrawCommand& clip = *(guide - 1);
        ASSERT_EQ(clip.kind, DrawKind::PushClip);
        const float g = 72 + 44 + 30;
        EXPECT_EQ(clip.rect(), (Rect{1522, g, 1884, c.clipBottom}));
        EXPECT_EQ(guide->rect(), (Rect{1522, g - c.scroll, 1884, g - c.scroll + 1200}));
        EXPECT_FLOAT_EQ(guide->color.r, 220 / 255.0f);
        EXPECT_EQ((guide + 1)->kind, DrawKind::PopClip);
        EXPECT_LT(guide - commands.data(), static_cast<std::ptrdiff_t>(commands.size()));
    }

    // The local text wins over the file's.
    auto state = test::makeState();
    const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, 500, 400);
    Marker& marker = state->markers.databaseOf(kSourceMapGenie).markers[0];
    marker.displayDesc = u"Behind the counter.";
    marker.localDesc = u"Derrière le comptoir.";
    drawDetailCard(*state, *state, PlayerState{}, ref);
    EXPECT_NE(test::findText(state->drawList, u"Derrière le comptoir."), nullptr);
    EXPECT_EQ(test::findText(state->drawList, u"Behind the counter."), nullptr);
}

TEST(DetailCard, HeightFollowsTheGuideTextUpToTheTallestCard) {
    struct Case {
        const char* name;
        std::u16string desc;
        bool menuOpen;
        float bottom;
    };
    std::u16string longText;
    for (int i = 0; i < 60; ++i) {
        longText += u"Climb the fire escape behind the noodle bar. ";
    }
    const Case cases[] = {
        {"one line, menu closed", u"Behind the counter.", false, 58 + 88 + 19 + 8 + 34},
        {"one line, menu open", u"Behind the counter.", true, 58 + 88 + 19 + 8 + 76},
        {"a long text reaches the tallest closed card", longText, false, 58 + 310},
        {"a long text reaches the tallest open card", longText, true, 58 + 410},
        {"Chinese wraps at any ideograph", std::u16string(60, u'\u6536'), false,
         58 + 88 + 3 * 19 + 8 + 34},
    };
    for (const Case& c : cases) {
        auto state = test::makeState();
        const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, 500, 400);
        state->markers.databaseOf(kSourceMapGenie).markers[0].displayDesc = c.desc;
        state->pinned = ref;
        state->menuOpen = c.menuOpen;
        drawDetailCard(*state, *state, PlayerState{}, ref);
        EXPECT_FLOAT_EQ(state->cardRect.bottom, c.bottom) << c.name;
        // The buttons or the key hint end 6 DIPs above the card's bottom, below the text.
        const DrawCommand* guide = test::findText(state->drawList, c.desc);
        ASSERT_NE(guide, nullptr) << c.name;
        const DrawCommand& clip = *(guide - 1);
        EXPECT_FLOAT_EQ(clip.y1, c.bottom - (c.menuOpen ? 76 : 34) - 8) << c.name;
    }
}

TEST(DetailCard, HeaderKeepsTheCategoryProgressWhenItIsLong) {
    auto state = test::makeState();
    state->viewWidth = 1280;
    Category& category = state->markers.databaseOf(kSourceGamersky).categories[0];
    category.displayName = u"Trading Cards";
    category.total = 120;
    category.collected = 3;
    const MarkerRef ref = test::addMarker(*state, kSourceGamersky, 500, 400);
    state->pinned = ref;
    state->menuOpen = true;
    drawDetailCard(*state, *state, PlayerState{}, ref);
    // "Gamersky · Pinned  ·  Trading Cards  ·  3/120" does not fit left of the close button.
    const DrawCommand* header = nullptr;
    for (const DrawCommand& command : state->drawList.commands()) {
        if (command.kind == DrawKind::Text && command.style == TextStyle::Small &&
            command.y0 == 58 + 14) {
            header = &command;
        }
    }
    ASSERT_NE(header, nullptr);
    const std::u16string_view text = state->drawList.textOf(*header);
    EXPECT_TRUE(text.ends_with(u"Trading Cards · 3/120")) << toNarrow(text);
    EXPECT_TRUE(textFits(text, TextStyle::Small, header->x1 - header->x0)) << toNarrow(text);
    EXPECT_LE(header->x1, 1280 - 22 - 14 - 28);
}

bool overlaps(const Rect& a, const Rect& b) {
    return b.right > b.left && a.right > b.left && b.right > a.left && a.bottom > b.top &&
           b.bottom > a.top;
}

// The distance from (x, y) to the nearest point of `rect` (0 inside it).
float distanceTo(const Rect& rect, float x, float y) {
    const float dx = std::max({rect.left - x, 0.0f, x - rect.right});
    const float dy = std::max({rect.top - y, 0.0f, y - rect.bottom});
    return std::hypot(dx, dy);
}

// A tall tracker beside the pin (counted by place) and the menu on the other side: the card
// slides below the pin and left of the tracker rather than over either.
TEST(DetailCard, AMovedCardSlidesClearOfATallTrackerAndTheMenu) {
    const Rect card{650, 58, 970, 348};
    const Rect tracker{966, 200, 1258, 540};
    const Rect menu{20, 54, 350, 692};
    const float pinX = 640;
    const float pinY = 360;
    const float pinRadius = 21;
    const Rect moved =
        placeCardClearOfPin(card, pinX, pinY, pinRadius, Rect{}, 1280, 720, menu, tracker);
    EXPECT_FLOAT_EQ(moved.width(), card.width());
    EXPECT_FLOAT_EQ(moved.height(), card.height());
    EXPECT_FALSE(overlaps(moved, tracker)) << moved.left << " " << moved.top;
    EXPECT_FALSE(overlaps(moved, menu)) << moved.left << " " << moved.top;
    EXPECT_GE(distanceTo(moved, pinX, pinY), pinRadius);
}

TEST(DetailCard, TheHoveredPinStaysInSightAndItsLabelOffEveryPanel) {
    struct View {
        const char* name;
        float width, height;  // DIPs
    };
    // 1280 x 720 pixels at 96 and at 144 DPI, and 1920 x 1080.
    const View views[] = {{"1280x720", 1280, 720},
                          {"1280x720 at 1.5", 1280 / 1.5f, 720 / 1.5f},
                          {"1920x1080", 1920, 1080}};
    struct Place {
        const char* name;
        // The pin's place from the view size and the card and tracker drawn for a pin far away.
        float (*x)(float width, const Rect& card, const Rect& tracker);
        float (*y)(float height, const Rect& card, const Rect& tracker);
    };
    const Place places[] = {
        {"centre", [](float w, const Rect&, const Rect&) { return w / 2; },
         [](float h, const Rect&, const Rect&) { return h / 2; }},
        {"under the card's lower left corner",
         [](float, const Rect& card, const Rect&) { return card.left + 12; },
         [](float, const Rect& card, const Rect&) { return card.bottom - 6; }},
        {"under the card's middle",
         [](float, const Rect& card, const Rect&) { return (card.left + card.right) / 2; },
         [](float, const Rect& card, const Rect&) { return (card.top + card.bottom) / 2; }},
        {"just left of the tracker",
         [](float, const Rect&, const Rect& tracker) { return tracker.left - 14; },
         [](float, const Rect&, const Rect& tracker) { return tracker.top + 14; }},
        {"just below the tracker",
         [](float, const Rect&, const Rect& tracker) { return tracker.left + 30; },
         [](float, const Rect&, const Rect& tracker) { return tracker.bottom + 22; }},
    };
    const std::u16string title = u"Modified Weapon #26";
    const std::u16string labelText = u"[Category] " + title;
    for (const bool menuOpen : {false, true}) {
        for (const View& view : views) {
            for (const Place& place : places) {
                auto state = test::makeState();
                state->settings.source = DataSource::MapGenie;
                state->settings.show_detail_on_hover = true;
                const int32_t category = test::addCategory(*state, kSourceMapGenie, 26, 3);
                test::addGroup(*state, kSourceMapGenie, u"Treasure Hunts", 0x445566, {category});
                state->menuOpen = menuOpen;
                // World metres to DIPs: the fixture's viewport is 1920 x 1080.
                const float toWorldX = 1920.0f / view.width;
                const float toWorldY = 1080.0f / view.height;
                const MarkerRef far =
                    test::addMarker(*state, kSourceMapGenie, (view.width - 30) * toWorldX,
                                    (view.height - 30) * toWorldY, category, title);
                state->hovered = far;
                drawFrame(*state, PlayerState{}, view.width, view.height);
                const Rect card = state->cardRect;
                const Rect tracker = state->trackerRect;
                ASSERT_GT(card.width(), 0.0f) << view.name;
                ASSERT_GT(tracker.width(), 0.0f) << view.name;

                const float x = place.x(view.width, card, tracker);
                const float y = place.y(view.height, card, tracker);
                state->markers.databaseOf(kSourceMapGenie).markers[0].wx = x * toWorldX;
                state->markers.databaseOf(kSourceMapGenie).markers[0].wy = y * toWorldY;
                drawFrame(*state, PlayerState{}, view.width, view.height);
                const std::string name =
                    std::string(view.name) + ", " + place.name + (menuOpen ? ", menu open" : "");
                float radius = 0.0f;
                for (const DrawCommand& command : state->drawList.commands()) {
                    if (command.kind == DrawKind::Pin &&
                        (command.textOptions & kPinHighlighted) != 0) {
                        EXPECT_NEAR(command.x0, x, 0.01f) << name;
                        EXPECT_NEAR(command.y0, y, 0.01f) << name;
                        radius = command.radius;
                    }
                }
                ASSERT_GT(radius, 0.0f) << name;
                // The card's panel leaves the pin and its highlight ring free, inside the view.
                const Rect& shown = state->cardRect;
                const DrawCommand* panel = nullptr;
                for (const DrawCommand& command : state->drawList.commands()) {
                    if (command.kind == DrawKind::FillRoundedRect && command.rect() == shown) {
                        panel = &command;
                    }
                }
                ASSERT_NE(panel, nullptr) << name;
                EXPECT_GE(distanceTo(shown, x, y), radius + 7.5f)
                    << name << ": " << ::testing::PrintToString(shown);
                EXPECT_GE(shown.left, 0.0f) << name;
                EXPECT_LE(shown.right, view.width) << name;
                EXPECT_GE(shown.top, 0.0f) << name;
                EXPECT_LE(shown.bottom, view.height) << name;

                // The label lies on no panel and inside the view. Only the small view with the
                // menu open leaves too little room beside the pin, where it is left out.
                const DrawCommand* label = test::findText(state->drawList, labelText);
                if (label == nullptr && menuOpen && view.width < 900) {
                    continue;
                }
                ASSERT_NE(label, nullptr) << name;
                const Rect box = label->rect();
                const Rect panels[] = {shown, state->trackerRect, state->bannerRect,
                                       state->menuRect};
                for (const Rect& other : panels) {
                    EXPECT_FALSE(overlaps(box, other))
                        << name << ": " << ::testing::PrintToString(box) << " on "
                        << ::testing::PrintToString(other);
                }
                EXPECT_GE(box.left, 0.0f) << name;
                EXPECT_LE(box.right, view.width) << name;
                EXPECT_GE(box.top, 0.0f) << name;
                EXPECT_LE(box.bottom, view.height) << name;
            }
        }
    }

    // Just pinned by a click, the pin is still under the pointer: the card stays off it too.
    auto state = test::makeState();
    const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, 1700, 150);
    state->hovered = ref;
    state->pinned = ref;
    drawFrame(*state, PlayerState{}, 1920, 1080);
    ASSERT_GT(state->cardRect.width(), 0.0f);
    // The widest pulse ring and half its stroke.
    EXPECT_GE(distanceTo(state->cardRect, 1700, 150), 13.5f + 10.0f + 8.0f + 1.1f)
        << ::testing::PrintToString(state->cardRect);
}

TEST(DetailCard, AReferenceThatDoesNotResolveDrawsNothing) {
    auto state = test::makeState();
    state->cardRect = Rect{1, 2, 3, 4};
    drawDetailCard(*state, *state, PlayerState{}, MarkerRef{kSourceMapGenie, 3});
    EXPECT_EQ(state->drawList.size(), 0u);
    EXPECT_EQ(state->cardRect, Rect{});
}

}  // namespace
}  // namespace kmap
