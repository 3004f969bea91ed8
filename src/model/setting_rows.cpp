#include "model/setting_rows.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/game_bridge.h"
#include "i18n/format.h"
#include "i18n/language.h"
#include "model/note_typing.h"
#include "model/places.h"
#include "model/progress_transfer.h"
#include "model/setting_changes.h"

namespace kmap {

namespace {

void appendFormatted(std::u16string& out, const char* format, auto... values) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, values...);
    appendAscii(out, buffer);
}

bool translated(const OverlayModel& state, const char* key, bool highlighted, std::u16string& out) {
    out = state.strings.translate(key);
    return highlighted;
}

// An on/off row of a field of Settings: its value, and its command without a toast.
template <bool Settings::*Field>
bool onOff(const OverlayModel& state, std::u16string& out) {
    const bool on = state.settings.*Field;
    return translated(state, on ? "ui.on_2" : "ui.off", on, out);
}

template <bool Settings::*Field>
void flipRow(SettingCommand& command) {
    flip(command.state, command.state.settings.*Field);
}

bool languageValue(const OverlayModel& state, std::u16string& out) {
    out = state.strings.name;
    return true;
}

void nextLanguageRow(SettingCommand& command) {
    OverlayModel& state = command.state;
    // The toast is taken after the reload, so that it speaks the new language.
    setLanguage(state,
                nextLanguage(state.dataFolder / "data" / "lang", state.settings.ui_language));
    toast(state, "language.toast");
}

void hideCollectedRow(SettingCommand& command) {
    command.state.searchDirty = true;
    flipWithToast(command.state, command.state.settings.hide_collected,
                  "input.hiding_collected_markers", "input.showing_collected_markers");
}

bool trackerPositionValue(const OverlayModel& state, std::u16string& out) {
    const Settings& settings = state.settings;
    if (settings.tracker_x >= 0 && settings.tracker_y >= 0) {
        return translated(state, "ui.custom", true, out);
    }
    static constexpr const char* kCorners[] = {"tracker.corner.0", "tracker.corner.1",
                                               "tracker.corner.2", "tracker.corner.3"};
    return translated(state, kCorners[std::clamp(settings.tracker_corner, 0, 3)], true, out);
}

void nextTrackerPosition(SettingCommand& command) {
    Settings& settings = command.state.settings;
    // A tracker moved by hand first goes back to its corner; only then do the corners turn.
    if (settings.tracker_x < 0.0f || settings.tracker_y < 0.0f) {
        settings.tracker_corner = (std::clamp(settings.tracker_corner, 0, 3) + 1) % 4;
    }
    settings.tracker_x = -1.0f;
    settings.tracker_y = -1.0f;
    saveSettings(command.state);
}

void gameSyncRow(SettingCommand& command) {
    Settings& settings = command.state.settings;
    settings.game_sync = !settings.game_sync;
    command.bridge.syncEnabled.store(settings.game_sync);
    saveSettings(command.state);
}

bool minimapBlipsValue(const OverlayModel& state, std::u16string& out) {
    const int32_t blips = state.settings.minimap_blips;
    if (blips <= 0) {
        return translated(state, "ui.off", false, out);
    }
    out.clear();
    appendFormatted(out, "%d", blips);
    return true;
}

void nextMinimapBlipsRow(SettingCommand& command) {
    Settings& settings = command.state.settings;
    settings.minimap_blips = nextMinimapBlips(settings.minimap_blips);
    saveSettings(command.state);
}

bool syncDelayValue(const OverlayModel& state, std::u16string& out) {
    out.clear();
    appendFormatted(out, "%dms", state.settings.sync_delay_ms);
    return state.settings.sync_delay_ms != 0;
}

bool iconScaleValue(const OverlayModel& state, std::u16string& out) {
    out.clear();
    appendFormatted(out, "%.2fx", static_cast<double>(state.settings.icon_scale));
    return true;
}

void nextIconScaleRow(SettingCommand& command) {
    Settings& settings = command.state.settings;
    settings.icon_scale = nextIconScale(settings.icon_scale);
    saveSettings(command.state);
}

bool opacityValue(const OverlayModel& state, std::u16string& out) {
    out.clear();
    appendFormatted(out, "%.0f%%", static_cast<double>(state.settings.overlay_opacity) * 100.0);
    return true;
}

void nextOpacityRow(SettingCommand& command) {
    Settings& settings = command.state.settings;
    settings.overlay_opacity = nextOverlayOpacity(settings.overlay_opacity);
    saveSettings(command.state);
}

// A world offset row: its value, and its minus and plus commands.
template <double Settings::*Field>
bool offsetValue(const OverlayModel& state, std::u16string& out) {
    out.clear();
    appendFormatted(out, "%+.0fm", state.settings.*Field);
    return state.settings.*Field != 0.0;
}

template <double Settings::*Field>
void stepOffsetRow(SettingCommand& command) {
    double& offset = command.state.settings.*Field;
    offset = std::clamp(offset + command.step * kOffsetStep, -kOffsetLimit, kOffsetLimit);
    saveSettings(command.state);
}

void resetCalibrationRow(SettingCommand& command) {
    Settings& settings = command.state.settings;
    settings.offset_wx = 0.0;
    settings.offset_wy = 0.0;
    settings.sync_delay_ms = kSyncDelayDefault;
    saveThenToast(command.state, "input.reset_world_offset_0_0_sync");
}

bool routeValue(const OverlayModel& state, std::u16string& out) {
    const bool on = state.route.active;
    return translated(state, on ? "ui.on_2" : "ui.off", on, out);
}

bool routeStopsValue(const OverlayModel& state, std::u16string& out) {
    out.clear();
    appendFormatted(out, "%d", state.settings.route_stops);
    return true;
}

void stepRouteStopsRow(SettingCommand& command) {
    Settings& settings = command.state.settings;
    settings.route_stops =
        std::clamp(settings.route_stops + command.step, kRouteStopsMin, kRouteStopsMax);
    saveSettings(command.state);
}

bool progressSlotValue(const OverlayModel& state, std::u16string& out) {
    out.clear();
    appendFormatted(out, "%d", state.markers.progressSlot);
    return true;
}

void nextProgressSlotRow(SettingCommand& command) {
    OverlayModel& state = command.state;
    const int32_t next = state.markers.progressSlot % kProgressSlots + 1;
    if (switchProgressSlot(state, next)) {
        state.settings.progress_slot = next;
        saveSettings(state);
    }
}

void showPlacesRow(SettingCommand& command) {
    OverlayModel& state = command.state;
    flip(state, state.settings.show_places);
    if (!state.settings.show_places) {
        state.places.filter = PlaceFilter{};
    }
}

bool trackerByValue(const OverlayModel& state, std::u16string& out) {
    const bool byPlace = state.settings.tracker_by == kTrackerByPlace;
    return translated(state, byPlace ? "ui.tracker_by_place" : "ui.tracker_by_group", byPlace, out);
}

void nextTrackerByRow(SettingCommand& command) {
    Settings& settings = command.state.settings;
    settings.tracker_by =
        settings.tracker_by == kTrackerByPlace ? kTrackerByGroup : kTrackerByPlace;
    saveSettings(command.state);
}

void markerNotesRow(SettingCommand& command) {
    flip(command.state, command.state.settings.marker_notes);
    cancelNote(command.state);
}

// The import row counts the files waiting ("Import 2 files"); every other label is fixed.
void importLabel(const OverlayModel& state, std::u16string& label) {
    if (state.importWaiting == 1) {
        label = state.strings.translate("ui.import_one_file");
    } else if (state.importWaiting > 0) {
        formatWideInto(label, 96, state.strings.translate("ui.import_files"), state.importWaiting);
    } else {
        label = state.strings.translate("ui.import_no_files");
    }
}

// clang-format off
const SettingRow kRows[] = {
    {CommandId::LanguageRow, "ui.language", languageValue, nextLanguageRow},
    {CommandId::OverlayEnabled, "ui.native_map_marker_overlay", onOff<&Settings::overlay_enabled>,
     [](SettingCommand& c) { flipWithToast(c.state, c.state.settings.overlay_enabled, "input.native_map_overlay_on", "input.native_map_overlay_hidden"); }},
    {CommandId::DetailOnHover, "ui.show_detail_card_on_hover", onOff<&Settings::show_detail_on_hover>, flipRow<&Settings::show_detail_on_hover>},
    {CommandId::HideCollected, "ui.hide_collected_markers", onOff<&Settings::hide_collected>, hideCollectedRow},
    {CommandId::MapBanner, "ui.top_status_banner_on_map", onOff<&Settings::show_map_banner>, flipRow<&Settings::show_map_banner>},
    {CommandId::Tracker, "ui.collection_tracker_on_map", onOff<&Settings::show_tracker>, flipRow<&Settings::show_tracker>},
    {CommandId::TrackerPosition, "ui.collection_tracker_position", trackerPositionValue, nextTrackerPosition},
    {CommandId::GameSync, "ui.sync_collected_items_from_game", onOff<&Settings::game_sync>, gameSyncRow},
    {CommandId::MinimapBlips, "ui.minimap_blips_nearest_uncollected", minimapBlipsValue, nextMinimapBlipsRow},
    {CommandId::NearbyHud, "ui.nearby_collectibles_hud", onOff<&Settings::show_nearby_hud>,
     [](SettingCommand& c) { flipWithToast(c.state, c.state.settings.show_nearby_hud, "input.nearby_collectibles_hud_on", "input.nearby_collectibles_hud_off"); }},
    {CommandId::SyncDelayUp, "ui.motion_sync_delay", syncDelayValue,
     [](SettingCommand& c) { adjustSyncDelay(c.state, c.step); }, CommandId::SyncDelayDown},
    {CommandId::IconScale, "ui.marker_icon_scale", iconScaleValue, nextIconScaleRow},
    {CommandId::MarkerOpacity, "ui.marker_opacity", opacityValue, nextOpacityRow},
    {CommandId::OffsetXUp, "ui.world_x_offset_10m", offsetValue<&Settings::offset_wx>, stepOffsetRow<&Settings::offset_wx>, CommandId::OffsetXDown},
    {CommandId::OffsetYUp, "ui.world_y_offset_10m", offsetValue<&Settings::offset_wy>, stepOffsetRow<&Settings::offset_wy>, CommandId::OffsetYDown},
    {CommandId::ResetCalibration, "ui.reset_offset_sync_delay", [](const OverlayModel& s, std::u16string& out) { return translated(s, "ui.reset", false, out); }, resetCalibrationRow},
    {CommandId::ClusterPins, "ui.cluster_crowded_pins", onOff<&Settings::cluster_pins>, flipRow<&Settings::cluster_pins>},
    {CommandId::Route, "ui.route_nearest_uncollected", routeValue, [](SettingCommand& c) { toggleRoute(c.state, c.player); }},
    {CommandId::RouteStopsUp, "ui.route_stops", routeStopsValue, stepRouteStopsRow, CommandId::RouteStopsDown},
    {CommandId::ProgressSlot, "ui.progress_slot", progressSlotValue, nextProgressSlotRow},
    {CommandId::ExportProgress, "ui.export_progress", [](const OverlayModel& s, std::u16string& out) { return translated(s, "ui.export", false, out); },
     [](SettingCommand& c) { exportCurrentSlot(c.state); }},
    {CommandId::ImportProgress, "ui.import_files", [](const OverlayModel& s, std::u16string& out) { return translated(s, "ui.import", s.importWaiting > 0, out); },
     [](SettingCommand& c) { requestImport(c.state); }, CommandId::None, importLabel},
    {CommandId::ShowPlaces, "ui.progress_by_place", onOff<&Settings::show_places>, showPlacesRow},
    {CommandId::TrackerBy, "ui.tracker_counts_by", trackerByValue, nextTrackerByRow},
    {CommandId::MarkerNotes, "ui.notes_on_markers", onOff<&Settings::marker_notes>, markerNotesRow},
};
// clang-format on

}  // namespace

std::span<const SettingRow> settingRows() {
    return kRows;
}

const SettingRow* settingRowOf(CommandId id) {
    if (id == CommandId::None) {
        return nullptr;
    }
    for (const SettingRow& row : kRows) {
        if (row.id == id || row.minus == id) {
            return &row;
        }
    }
    return nullptr;
}

SettingValue settingValue(const OverlayModel& state, CommandId id, std::u16string& out) {
    out.clear();
    const SettingRow* row = settingRowOf(id);
    if (row == nullptr) {
        return SettingValue{};
    }
    SettingValue value;
    value.highlighted = row->value(state, out);
    value.minus = row->minus;
    return value;
}

const std::u16string& settingLabel(const OverlayModel& state, CommandId id,
                                   std::u16string& buffer) {
    const SettingRow* row = settingRowOf(id);
    if (row == nullptr) {
        buffer.clear();
        return buffer;
    }
    if (row->label == nullptr) {
        return state.strings.translate(row->labelKey);
    }
    row->label(state, buffer);
    return buffer;
}

bool runSettingCommand(OverlayModel& state, GameBridge& bridge, const PlayerState& player,
                       CommandId id) {
    const SettingRow* row = settingRowOf(id);
    if (row == nullptr) {
        return false;
    }
    SettingCommand command{state, bridge, player, id == row->minus ? -1 : 1};
    row->action(command);
    return true;
}

}  // namespace kmap
