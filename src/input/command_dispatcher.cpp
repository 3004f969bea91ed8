#include "input/command_dispatcher.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/log.h"
#include "data/category_rules.h"
#include "i18n/format.h"
#include "i18n/language.h"
#include "platform/utf.h"
#include "model/route.h"
#include "model/view_geometry.h"
#include "ui/primitives.h"
#include "i18n/interface_language.h"
#include "model/search.h"
#include "model/toast_message.h"
#include "ui/frame.h"
#include "model/note_typing.h"
#include "model/places.h"
#include "model/progress_transfer.h"
#include "model/setting_rows.h"
#include "ui/toast.h"

namespace kmap {

namespace {

const std::u16string& shownTitle(const Marker& marker) {
    return shownName(marker.localTitle, marker.displayTitle);
}

void showSource(OverlayState& state, DataSource source, std::string_view toastKey) {
    state.settings.source = source;
    state.searchDirty = true;
    state.menuScroll = 0.0f;
    saveThenToast(state, toastKey);
}

void showTab(OverlayState& state, MenuTab tab) {
    state.menuTab = tab;
    state.menuScroll = 0.0f;
    state.selectedRow = 0;
}

}  // namespace

void CommandDispatcher::runCommand(OverlayState& state, GameBridge& bridge,
                                   const PlayerState& player, CommandId id) {
    if (runSettingCommand(state, bridge, player, id)) {
        return;
    }
    Settings& settings = state.settings;
    MarkerStore& markers = state.markers;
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
        case CommandId::LanguageButton:
            // The header's language button does what the Settings tab's language row does.
            runSettingCommand(state, bridge, player, CommandId::LanguageRow);
            break;
        case CommandId::SourceGamersky:
            showSource(state, DataSource::Gamersky, "input.data_source_gamersky_zh");
            break;
        case CommandId::SourceMapGenie:
            showSource(state, DataSource::MapGenie, "input.data_source_mapgenie_en");
            break;
        case CommandId::SourceBoth:
            showSource(state, DataSource::Both, "input.data_source_gamersky_mapgenie_merged");
            break;
        case CommandId::CorePreset:
            for (MarkerDatabase& db : markers.databases) {
                applyCorePreset(db);
            }
            toast(state, "input.preset_applied_core_collectibles");
            break;
        case CommandId::AllPreset:
        case CommandId::NonePreset:
            for (MarkerDatabase& db : markers.databases) {
                setAllVisible(db, id == CommandId::AllPreset);
            }
            toast(state, id == CommandId::AllPreset ? "input.all_marker_categories_enabled"
                                                    : "input.all_markers_hidden");
            break;
        case CommandId::UnseenPreset:
            runSettingCommand(state, bridge, player, CommandId::HideCollected);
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
        case CommandId::ToggleCollected:
            toggleCollectedSelected(state);
            break;
        case CommandId::NoteButton:
            if (state.noteActive && state.noteMarker == selectedMarker(state)) {
                keepNote(state);
            } else if (settings.marker_notes) {
                startNote(state, selectedMarker(state));
            }
            break;
        case CommandId::Teleport:
            teleportSelected(state, bridge);
            break;
        case CommandId::CloseCard:
            state.pinned = MarkerRef{0, -1};
            break;
        case CommandId::Calibrate:
            calibrate(state, player);
            break;
        default:
            if (id >= CommandId::SearchTag0 && id <= CommandId::SearchTag4) {
                const int tag = static_cast<int>(id) - static_cast<int>(CommandId::SearchTag0);
                state.searchText.assign(searchTagText(chineseSearchTags(settings), tag));
                state.searchDirty = true;
                state.menuScroll = 0.0f;
                state.selectedRow = 0;
            }
            break;
    }
}

void CommandDispatcher::activateRow(OverlayState& state, GameBridge& bridge,
                                    const PlayerState& player, int32_t rowIndex, bool onPill) {
    if (rowIndex < 0 || rowIndex >= static_cast<int32_t>(state.menuRows.size())) {
        return;
    }
    const MenuRow& row = state.menuRows[static_cast<size_t>(rowIndex)];
    MarkerDatabase& db = state.markers.databaseOf(row.source);
    switch (row.kind) {
        case RowKind::GroupRow:
            if (onPill) {
                toggleGroupVisibility(db, row.groupIndex);
            } else if (row.groupIndex >= 0 &&
                       row.groupIndex < static_cast<int32_t>(db.groups.size())) {
                Group& group = db.groups[static_cast<size_t>(row.groupIndex)];
                group.expanded = !group.expanded;
            }
            break;
        case RowKind::PlaceRow:
            if (row.placeIndex == kPlacesHeader) {
                state.places.filter = PlaceFilter{};
            } else {
                togglePlaceFilter(state, row.source, row.placeIndex);
            }
            break;
        case RowKind::CategoryRow:
            if (row.categoryIndex >= 0 &&
                row.categoryIndex < static_cast<int32_t>(db.categories.size())) {
                Category& category = db.categories[static_cast<size_t>(row.categoryIndex)];
                category.visible = !category.visible;
            }
            break;
        case RowKind::ResultRow: {
            const MarkerRef ref = row.marker;
            const Marker* marker = state.markers.marker(ref);
            if (marker == nullptr) {
                break;
            }
            MarkerDatabase& own = state.markers.databaseOf(ref.source);
            if (marker->categoryIndex >= 0 &&
                marker->categoryIndex < static_cast<int32_t>(own.categories.size())) {
                own.categories[static_cast<size_t>(marker->categoryIndex)].visible = true;
            }
            state.pinned = ref;
            state.cardScroll = 0.0f;
            std::u16string text = state.strings.translate("input.pinned");
            text += shownTitle(*marker);
            text += state.strings.translate("input.view_details_on_right_or_press");
            showToast(state, text, 2.5);
            break;
        }
        case RowKind::SettingRow:
            runCommand(state, bridge, player, row.settingId);
            break;
    }
}

void CommandDispatcher::toggleCollectedSelected(OverlayState& state) {
    const MarkerRef selected = selectedMarker(state);
    if (selected.index < 0) {
        return;
    }
    const bool collected = state.markers.toggleCollected(selected);
    std::u16string text = state.strings.translate(collected ? "input.collected" : "input.unmarked");
    if (const Marker* marker = state.markers.marker(selected)) {
        text += shownTitle(*marker);
    }
    showToast(state, text, 2.2);
    notify(toNarrow(text).c_str());
}

void CommandDispatcher::teleportSelected(OverlayState& state, GameBridge& bridge) {
    const MarkerRef selected = selectedMarker(state);
    const Marker* marker = selected.index >= 0 ? state.markers.marker(selected) : nullptr;
    if (marker == nullptr) {
        return;
    }
    const std::u16string& title = shownTitle(*marker);
    bridge.postTeleport(state.settings.offset_wx + marker->wx,
                        state.settings.offset_wy + marker->wy, toNarrow(title),
                        toNarrow(state.strings.translate("teleport.not_ready")),
                        toNarrow(state.strings.translate("teleport.done")));
    showToast(state, state.strings.translate("input.teleporting_to") + title, 2.5);
    if (state.menuOpen) {
        setMenuOpen(false);
    }
}

void CommandDispatcher::calibrate(OverlayState& state, const PlayerState& player) {
    const MarkerRef selected = selectedMarker(state);
    if (!player.valid || selected.index < 0) {
        toast(state, "input.enter_gameplay_and_select_a_marker");
        return;
    }
    const Marker* marker = state.markers.marker(selected);
    if (marker == nullptr) {
        return;
    }
    state.settings.offset_wx = std::clamp(player.x - marker->wx, -kOffsetLimit, kOffsetLimit);
    state.settings.offset_wy = std::clamp(player.y - marker->wy, -kOffsetLimit, kOffsetLimit);
    saveThenToast(state, "input.offset_aligned_to_current_player_position", 2.8);
}

}  // namespace kmap
