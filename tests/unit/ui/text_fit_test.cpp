// The interface's own texts fit where they are drawn, in every shipped language, at the narrowest
// menu and card (a 1280 x 720 view): none is cut at its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ui/card_layer.h"
#include "ui/layers.h"
#include "ui/text_measure.h"
#include "ui_fixture.h"

namespace kmap {
namespace {

std::unique_ptr<OverlayState> stateIn(const char* language) {
    auto state = test::makeState();
    state->strings.load(std::filesystem::path(KMAP_SOURCE_DIR "/assets/KarvonaMap/data/lang"),
                        language);
    state->viewWidth = 1280;
    state->viewHeight = 720;
    state->settings.quick_collect_key = "C";
    state->settings.quick_teleport_key = "G";
    return state;
}

// Every text of `list` whose rectangle lies outside `skip` (data texts such as marker titles are
// trimmed on purpose) is judged against its rectangle.
void expectTextsFit(const OverlayState& state, const Rect& skip, const std::string& where) {
    for (const DrawCommand& command : state.drawList.commands()) {
        if (command.kind != DrawKind::Text || command.style == TextStyle::Body) {
            continue;
        }
        const Rect rect = command.rect();
        if (rect.top >= skip.top && rect.bottom <= skip.bottom && rect.left >= skip.left &&
            rect.right <= skip.right) {
            continue;
        }
        const std::u16string_view text = state.drawList.textOf(command);
        EXPECT_TRUE(textFits(text, command.style, rect.width()))
            << where << ": \"" << toNarrow(text) << "\" needs "
            << estimatedTextWidth(text, command.style) << " DIPs of " << rect.width();
    }
}

class TextFit : public ::testing::TestWithParam<const char*> {};

TEST_P(TextFit, MenuHeaderTabsSettingsAndFooter) {
    auto state = stateIn(GetParam());
    state->menuOpen = true;
    for (const bool mapOpen : {false, true}) {
        state->mapView.open = mapOpen;
        for (const MenuTab tab : {MenuTab::Filters, MenuTab::Search, MenuTab::Settings}) {
            state->menuTab = tab;
            state->drawList.clear();
            state->buttonHits.clear();
            drawMenuPanel(*state, *state, PlayerState{});
            // The Settings list is the interface's own; the other lists show the data's names.
            const Rect skip = tab == MenuTab::Settings ? Rect{} : state->menuListRect;
            expectTextsFit(*state, skip,
                           std::string(GetParam()) + " tab " +
                               std::to_string(static_cast<int>(tab)) +
                               (mapOpen ? ", map open" : ", map closed"));
        }
    }
}

TEST_P(TextFit, DetailCardButtonsAndKeyHint) {
    auto state = stateIn(GetParam());
    const MarkerRef ref = test::addMarker(*state, kSourceMapGenie, 500, 400, 0, u"V");
    state->pinned = ref;
    for (const bool menuOpen : {false, true}) {
        for (const bool collected : {false, true}) {
            state->menuOpen = menuOpen;
            state->markers.progress.collected.clear();
            if (collected) {
                state->markers.progress.collected.insert(markerKey(kSourceMapGenie, 1));
            }
            state->drawList.clear();
            state->buttonHits.clear();
            drawDetailCard(*state, *state, PlayerState{}, ref);
            // The header and the coordinates line carry the data's names and numbers.
            const Rect card = state->cardRect;
            const Rect skip{card.left, card.top, card.right, card.top + 14 + 44 + 18};
            expectTextsFit(*state, skip,
                           std::string(GetParam()) + (menuOpen ? " menu open" : " menu closed"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit, ::testing::Values("en", "fr", "zh"));

}  // namespace
}  // namespace kmap
