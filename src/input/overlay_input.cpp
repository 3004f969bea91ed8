#include "input/overlay_input.h"

#include <algorithm>

#include "ui/frame.h"
#include "ui/menu_panel.h"
#include "ui/search.h"

namespace kmap {

namespace {

void showTab(OverlayState& state, MenuTab tab) {
    state.menuTab = tab;
    state.menuScroll = 0.0f;
    state.selectedRow = 0;
}

}  // namespace

void OverlayInput::frame(OverlayState& state, GameBridge& bridge, double dt) {
    state.clockSeconds += dt;
    state.toastTimeLeft = std::max(state.toastTimeLeft - dt, 0.0);
    if (bridge.menuKeyPressed.exchange(false)) {
        setMenuOpen(!state.menuOpen);
    }
}

void OverlayInput::mouseMove(OverlayState& state, float x, float y) {
    state.mouseX = x;
    state.mouseY = y;
}

void OverlayInput::mouseDown(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                             float x, float y) {
    state.mouseX = x;
    state.mouseY = y;
    state.searchActive = false;
    for (const ButtonHit& hit : state.buttonHits) {
        if (Rect{hit.left, hit.top, hit.right, hit.bottom}.contains(x, y)) {
            runCommand(state, bridge, player, hit.id);
            return;
        }
    }
    if (selectedMarker(state).index >= 0 && state.cardRect.contains(x, y)) {
        return;
    }
    if (state.menuListRect.contains(x, y)) {
        const float offset = (y - state.menuListRect.top + state.menuScroll) / kMenuRowHeight;
        const int32_t row = static_cast<int32_t>(offset);
        if (offset >= 0.0f && row < static_cast<int32_t>(state.menuRows.size())) {
            state.selectedRow = row;
        }
    }
}

void OverlayInput::wheel(OverlayState& state, float x, float y, float delta) {
    const float steps = delta / 120.0f;
    if (selectedMarker(state).index >= 0 && state.cardRect.contains(x, y)) {
        state.cardScroll = std::max(state.cardScroll - 44.0f * steps, 0.0f);
    } else if (state.menuRect.contains(x, y)) {
        state.menuScroll =
            std::clamp(state.menuScroll - 68.0f * steps, 0.0f, std::max(state.menuScrollMax, 0.0f));
    }
}

void OverlayInput::charInput(OverlayState& state, char16_t codeUnit) {
    if (!state.searchActive || codeUnit < 32 || codeUnit == 127) {
        return;
    }
    if (state.searchText.size() < kSearchTextLimit) {
        state.searchText.push_back(codeUnit);
        state.searchDirty = true;
        state.menuScroll = 0.0f;
    }
}

void OverlayInput::runCommand(OverlayState& state, GameBridge&, const PlayerState&, CommandId id) {
    switch (id) {
        case CommandId::CloseMenu:
            setMenuOpen(false);
            break;
        case CommandId::FiltersTab:
            state.searchActive = false;
            showTab(state, MenuTab::Filters);
            break;
        case CommandId::SearchTab:
            showTab(state, MenuTab::Search);
            break;
        case CommandId::SettingsTab:
            state.searchActive = false;
            showTab(state, MenuTab::Settings);
            break;
        case CommandId::SearchBox:
            state.menuTab = MenuTab::Search;
            state.searchActive = true;
            break;
        case CommandId::SearchClear:
            state.searchText.clear();
            state.searchResults.clear();
            state.searchDirty = false;
            state.menuScroll = 0.0f;
            break;
        default:
            if (id >= CommandId::SearchTag0 && id <= CommandId::SearchTag4) {
                const int tag = static_cast<int>(id) - static_cast<int>(CommandId::SearchTag0);
                state.searchText.assign(searchTagText(chineseSearchTags(state.settings), tag));
                state.searchDirty = true;
                state.menuScroll = 0.0f;
                state.selectedRow = 0;
            }
            break;
    }
}

}  // namespace kmap
