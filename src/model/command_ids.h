#pragma once
// The command ids: what a button, a settings row or a key asks the command dispatcher to do.
// Drawing code registers its buttons under these ids (ButtonHit) and the input code runs the
// command of the id it hit. The values are fixed: settings rows store them, and an id outside
// this list (6-9, 17-19, 27-29, 34-39, 67-69, anything beyond 72) does nothing.

#include <cstdint>

namespace kmap {

enum class CommandId : int32_t {
    None = 0,
    CloseMenu = 1,
    FiltersTab = 2,
    SearchTab = 3,
    SettingsTab = 4,
    LanguageButton = 5,  // next UI language
    SourceGamersky = 10,
    SourceMapGenie = 11,
    SourceBoth = 12,
    CorePreset = 13,
    AllPreset = 14,
    NonePreset = 15,
    UnseenPreset = 16,  // flips hide_collected, like HideCollected
    SearchBox = 20,
    SearchClear = 21,
    SearchTag0 = 22,  // SearchTag0 + N is tag N, N in 0..4
    SearchTag4 = 26,
    ToggleCollected = 30,  // detail card
    Teleport = 31,
    CloseCard = 32,
    Calibrate = 33,
    OverlayEnabled = 40,  // settings rows from here on
    DetailOnHover = 41,
    HideCollected = 42,
    MapBanner = 43,
    NearbyHud = 44,
    IconScale = 45,
    MarkerOpacity = 46,
    SyncDelayDown = 47,
    SyncDelayUp = 48,
    OffsetXDown = 49,
    OffsetXUp = 50,
    OffsetYDown = 51,
    OffsetYUp = 52,
    ResetCalibration = 53,
    LanguageRow = 54,  // next UI language, like LanguageButton
    Tracker = 55,
    TrackerPosition = 56,
    GameSync = 57,
    MinimapBlips = 58,
    ClusterPins = 59,
    Route = 60,  // the route on or off, like route_key
    RouteStopsDown = 61,
    RouteStopsUp = 62,
    ShowPlaces = 63,      // progress by place on or off
    TrackerBy = 64,       // the tracker by group or by place
    MarkerNotes = 65,     // notes on markers on or off
    NoteButton = 66,      // detail card: type the marker's note, or keep the one being typed
    ProgressSlot = 70,    // the next progress slot
    ExportProgress = 71,  // the current slot into exports/
    ImportProgress = 72,  // the files in import/ into the current slot
};

constexpr CommandId searchTagCommand(int tag) {
    return static_cast<CommandId>(static_cast<int32_t>(CommandId::SearchTag0) + tag);
}

}  // namespace kmap
