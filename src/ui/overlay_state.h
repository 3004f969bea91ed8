#pragma once
// Everything the overlay thread loads, draws and edits: the settings, the texts, the markers
// with their progress, the map view and the UI state. One instance lives in the OverlayWindow;
// after start-up only the overlay thread touches it. The drawing and input code take it by
// reference.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/marker_store.h"
#include "data/pending_save.h"
#include "data/progress_import.h"
#include "data/settings.h"
#include "i18n/string_table.h"
#include "mapcam/map_view.h"
#include "ui/clusters.h"
#include "ui/commands.h"
#include "ui/draw_list.h"
#include "ui/layer_scratch.h"
#include "ui/route.h"

namespace kmap {

// A clickable button of the frame on screen (only while the menu is open).
struct ButtonHit {
    CommandId id = CommandId::None;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// A pin drawn in the frame on screen, in drawing order.
struct PinHit {
    uint32_t source = 0;
    int32_t index = -1;  // marker index in that source's database
    float x = 0.0f;      // screen centre, DIPs
    float y = 0.0f;
    bool collected = false;
};

// What a line of the menu list shows.
enum class RowKind : int32_t {
    GroupRow = 0,     // header of one category group: source, groupIndex
    CategoryRow = 1,  // one category with its visibility box: source, groupIndex, categoryIndex
    ResultRow = 2,    // one search result: marker
    SettingRow = 3,   // one setting: settingId
};

// One line of the menu list, rebuilt each frame. Unused fields hold -1 (indices) or None.
struct MenuRow {
    RowKind kind = RowKind::GroupRow;
    int32_t source = 0;  // 1 MapGenie, else Gamersky
    int32_t groupIndex = -1;
    int32_t categoryIndex = -1;
    CommandId settingId = CommandId::None;
    MarkerRef marker;
};

enum class MenuTab : int32_t { Filters = 0, Search = 1, Settings = 2 };

// Room kept in pinHits so that a frame with many pins does not allocate.
inline constexpr size_t kPinHitReserve = 512;

struct OverlayState {
    std::filesystem::path dataFolder;
    std::filesystem::path settingsPath;
    Settings settings;
    // The save policy of the settings file: every change saves at once, a failed save is owed
    // and tried again, and the player is told (ui/save_notices.h).
    PendingSave settingsSave{settingsPath, [this] { return settings.save(settingsPath); }};
    StringTable strings;
    MarkerStore markers;
    MapView mapView;

    // UI state.
    float viewWidth = 1920.0f;
    float viewHeight = 1080.0f;
    std::vector<ButtonHit> buttonHits;
    std::vector<PinHit> pinHits;
    // Markers of the frame drawn inside cluster discs (0 while cluster_pins is off).
    size_t clusteredPins = 0;
    Rect menuRect;
    Rect menuListRect;
    Rect cardRect;
    Rect trackerRect;
    Rect nearbyHudRect;  // zero when the nearby HUD was not drawn this frame
    bool menuOpen = false;
    MenuTab menuTab = MenuTab::Filters;
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    MarkerRef hovered;
    MarkerRef pinned;
    float cardScroll = 0.0f;
    float menuScroll = 0.0f;
    float menuScrollMax = 0.0f;
    int32_t selectedRow = -1;
    std::vector<MenuRow> menuRows;
    std::u16string searchText;
    bool searchActive = false;
    bool searchDirty = false;
    std::vector<MarkerRef> searchResults;
    std::u16string toastText;
    double toastTimeLeft = 0.0;  // seconds
    // "YYYY-MM-DD" of the backup progress.json was restored from at start-up, until the
    // player has been told (tellRestoredProgress); empty otherwise.
    std::string restoredProgressDay;
    double clockSeconds = 0.0;

    // Progress brought in from KarvonaMap/import/ (ui/progress_transfer.h): the worker that
    // reads the files, how many wait there at the last count, when to count again, an import
    // the player asked for and the worker has not started yet, and the slot it was asked for.
    ProgressImporter importer;
    int32_t importWaiting = 0;
    double nextImportScan = 0.0;
    bool importRequested = false;
    int32_t importSlot = 0;

    // Which icon atlases the device holds: bit 0 Gamersky, bit 1 MapGenie.
    unsigned atlasMask = 0;
    // The frame being composed; its storage is kept between frames.
    DrawList drawList;
    // What the layers reuse from frame to frame.
    LayerScratch layerScratch;
    // The pin clusters of the current zoom and shown set (cluster_pins).
    ClusterCache clusters;
    // The route through the nearest uncollected markers, when the player turned it on.
    RouteState route;
};

}  // namespace kmap
