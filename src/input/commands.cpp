// The command dispatcher and the actions behind it.

#include <algorithm>
#include <array>
#include <cmath>

#include "core/log.h"
#include "data/category_rules.h"
#include "i18n/format.h"
#include "i18n/language.h"
#include "input/overlay_input.h"
#include "platform/utf.h"
#include "ui/frame.h"
#include "ui/interface_language.h"
#include "ui/progress_transfer.h"
#include "ui/search.h"
#include "ui/toast.h"

namespace kmap {

namespace {

constexpr double kOffsetLimit = 500.0;
constexpr double kOffsetStep = 10.0;
constexpr int32_t kSyncDelayStepMs = 5;
constexpr int32_t kSyncDelayMin = -50;
constexpr int32_t kSyncDelayMax = 150;
constexpr int32_t kSyncDelayDefault = 40;
constexpr int32_t kRouteStopsMin = 2;
constexpr int32_t kRouteStopsMax = 25;

void toast(OverlayState& state, std::string_view key, double seconds = 2.4) {
    showToast(state, state.strings.translate(key), seconds);
}

// The step a value stands at: the step it equals, else the larger of the steps within
// `tolerance`, else `fallback`. Equal values come first: 0.94 is also within 0.08 of 1.0.
template <size_t N>
size_t stepOf(const std::array<float, N>& steps, float value, float tolerance, size_t fallback) {
    for (size_t i = 0; i < N; ++i) {
        if (value == steps[i]) {
            return i;
        }
    }
    size_t found = fallback;
    for (size_t i = 0; i < N; ++i) {
        if (std::fabs(value - steps[i]) <= tolerance) {
            found = i;
        }
    }
    return found;
}

const std::u16string& shownTitle(const Marker& marker) {
    return shownName(marker.localTitle, marker.displayTitle);
}

void saveThenToast(OverlayState& state, std::string_view key, double seconds = 2.4) {
    saveSettings(state);
    toast(state, key, seconds);
}

void showSource(OverlayState& state, DataSource source, std::string_view toastKey) {
    state.settings.source = source;
    state.searchDirty = true;
    state.menuScroll = 0.0f;
    saveThenToast(state, toastKey);
}

void flip(OverlayState& state, bool& setting) {
    setting = !setting;
    saveSettings(state);
}

void flipWithToast(OverlayState& state, bool& setting, std::string_view onKey,
                   std::string_view offKey) {
    setting = !setting;
    saveThenToast(state, setting ? onKey : offKey);
}

void stepOffset(OverlayState& state, double& offset, double delta) {
    offset = std::clamp(offset + delta, -kOffsetLimit, kOffsetLimit);
    saveSettings(state);
}

void showTab(OverlayState& state, MenuTab tab) {
    state.menuTab = tab;
    state.menuScroll = 0.0f;
    state.selectedRow = 0;
}

}  // namespace

float nextIconScale(float value) {
    static constexpr std::array<float, 4> steps = {0.75f, 1.0f, 1.25f, 1.5f};
    return steps[(stepOf(steps, value, 0.1f, 1) + 1) % steps.size()];
}

float nextOverlayOpacity(float value) {
    // The default opacity (0.94) is one of the steps, so the menu can always return to it.
    static constexpr std::array<float, 4> steps = {0.6f, 0.78f, 0.94f, 1.0f};
    return steps[(stepOf(steps, value, 0.08f, 2) + 1) % steps.size()];
}

int32_t nextMinimapBlips(int32_t value) {
    if (value < 5) {
        return 5;
    }
    if (value < 10) {
        return 10;
    }
    if (value < 20) {
        return 20;
    }
    return 0;
}

bool saveSettings(OverlayState& state) {
    // A failure keeps the change in force and the save owed; the frame's save step tells the
    // player and tries again.
    return static_cast<bool>(state.settingsSave.saveNow());
}

void OverlayInput::runCommand(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                              CommandId id) {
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
        case CommandId::LanguageRow:
            // The toast is taken after the reload, so that it speaks the new language.
            setLanguage(state,
                        nextLanguage(state.dataFolder / "data" / "lang", settings.ui_language));
            toast(state, "language.toast");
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
        case CommandId::HideCollected:
            state.searchDirty = true;
            flipWithToast(state, settings.hide_collected, "input.hiding_collected_markers",
                          "input.showing_collected_markers");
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
        case CommandId::Teleport:
            teleportSelected(state, bridge);
            break;
        case CommandId::CloseCard:
            state.pinned = MarkerRef{0, -1};
            break;
        case CommandId::Calibrate:
            calibrate(state, player);
            break;
        case CommandId::OverlayEnabled:
            flipWithToast(state, settings.overlay_enabled, "input.native_map_overlay_on",
                          "input.native_map_overlay_hidden");
            break;
        case CommandId::DetailOnHover:
            flip(state, settings.show_detail_on_hover);
            break;
        case CommandId::MapBanner:
            flip(state, settings.show_map_banner);
            break;
        case CommandId::NearbyHud:
            flipWithToast(state, settings.show_nearby_hud, "input.nearby_collectibles_hud_on",
                          "input.nearby_collectibles_hud_off");
            break;
        case CommandId::IconScale:
            settings.icon_scale = nextIconScale(settings.icon_scale);
            saveSettings(state);
            break;
        case CommandId::MarkerOpacity:
            settings.overlay_opacity = nextOverlayOpacity(settings.overlay_opacity);
            saveSettings(state);
            break;
        case CommandId::SyncDelayDown:
        case CommandId::SyncDelayUp:
            adjustSyncDelay(state, id == CommandId::SyncDelayUp ? 1 : -1);
            break;
        case CommandId::OffsetXDown:
        case CommandId::OffsetXUp:
            stepOffset(state, settings.offset_wx,
                       id == CommandId::OffsetXUp ? kOffsetStep : -kOffsetStep);
            break;
        case CommandId::OffsetYDown:
        case CommandId::OffsetYUp:
            stepOffset(state, settings.offset_wy,
                       id == CommandId::OffsetYUp ? kOffsetStep : -kOffsetStep);
            break;
        case CommandId::ResetCalibration:
            settings.offset_wx = 0.0;
            settings.offset_wy = 0.0;
            settings.sync_delay_ms = kSyncDelayDefault;
            saveThenToast(state, "input.reset_world_offset_0_0_sync");
            break;
        case CommandId::Tracker:
            flip(state, settings.show_tracker);
            break;
        case CommandId::TrackerPosition:
            // A tracker moved by hand first goes back to its corner; only then do the corners
            // turn.
            if (settings.tracker_x < 0.0f || settings.tracker_y < 0.0f) {
                settings.tracker_corner = (std::clamp(settings.tracker_corner, 0, 3) + 1) % 4;
            }
            settings.tracker_x = -1.0f;
            settings.tracker_y = -1.0f;
            saveSettings(state);
            break;
        case CommandId::GameSync:
            settings.game_sync = !settings.game_sync;
            bridge.syncEnabled.store(settings.game_sync);
            saveSettings(state);
            break;
        case CommandId::MinimapBlips:
            settings.minimap_blips = nextMinimapBlips(settings.minimap_blips);
            saveSettings(state);
            break;
        case CommandId::ClusterPins:
            flip(state, settings.cluster_pins);
            break;
        case CommandId::Route:
            toggleRoute(state, player);
            break;
        case CommandId::RouteStopsDown:
        case CommandId::RouteStopsUp:
            settings.route_stops =
                std::clamp(settings.route_stops + (id == CommandId::RouteStopsUp ? 1 : -1),
                           kRouteStopsMin, kRouteStopsMax);
            saveSettings(state);
            break;
        case CommandId::ProgressSlot: {
            const int32_t next = markers.progressSlot % kProgressSlots + 1;
            if (switchProgressSlot(state, next)) {
                settings.progress_slot = next;
                saveSettings(state);
            }
            break;
        }
        case CommandId::ExportProgress:
            exportCurrentSlot(state);
            break;
        case CommandId::ImportProgress:
            requestImport(state);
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

void OverlayInput::activateRow(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                               int32_t rowIndex, bool onPill) {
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

void OverlayInput::toggleCollectedSelected(OverlayState& state) {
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

void OverlayInput::teleportSelected(OverlayState& state, GameBridge& bridge) {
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

void OverlayInput::toggleRoute(OverlayState& state, const PlayerState& player) {
    RouteState& route = state.route;
    route.active = !route.active;
    route.planned = false;
    route.stops.clear();
    if (!route.active) {
        toast(state, "input.route_off");
        return;
    }
    updateRoute(state, player);
    logMessage("Route on: %u stops, %.0f m", static_cast<unsigned>(route.stops.size()),
               routeTotalLength(state, player));
    showToast(
        state,
        formatWide(120, state.strings.translate("input.route_on_zu_stops"), route.stops.size()),
        2.4);
}

void OverlayInput::calibrate(OverlayState& state, const PlayerState& player) {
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

void OverlayInput::adjustSyncDelay(OverlayState& state, int32_t steps) {
    if (steps == 0) {
        return;
    }
    const int64_t delay = static_cast<int64_t>(state.settings.sync_delay_ms) +
                          static_cast<int64_t>(kSyncDelayStepMs) * steps;
    state.settings.sync_delay_ms =
        static_cast<int32_t>(std::clamp<int64_t>(delay, kSyncDelayMin, kSyncDelayMax));
    saveSettings(state);
    showToast(state,
              formatWide(160, state.strings.translate("input.motion_sync_delay_d_ms_pins"),
                         state.settings.sync_delay_ms),
              2.4);
}

bool OverlayInput::setLanguage(OverlayState& state, std::string_view code) {
    state.settings.ui_language = std::string(code);
    loadInterfaceLanguage(state.strings, state.dataFolder / "data" / "lang", code);
    state.markers.applyMarkerTexts(state.dataFolder / "data", code);
    state.searchDirty = true;
    return saveSettings(state);
}

}  // namespace kmap
