#pragma once
// The overlay's model: what the overlay thread loads and what the player's input and the game
// change (the settings, the texts, the markers with their progress, the map view, the menu's
// state), and the decisions taken on it before a frame is drawn (the menu's rows and the search
// results, the pin clusters, the route). The drawing layers read it const: what they write is
// the frame output (ui/frame_output.h). One instance lives in the OverlayWindow (as part of
// OverlayState); after start-up only the overlay thread touches it.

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
#include "model/cluster_cache.h"
#include "model/command_ids.h"
#include "model/place_state.h"
#include "model/route_state.h"

namespace kmap {

// What a line of the menu list shows.
enum class RowKind : int32_t {
    GroupRow = 0,     // header of one category group: source, groupIndex
    CategoryRow = 1,  // one category with its visibility box: source, groupIndex, categoryIndex
    ResultRow = 2,    // one search result: marker
    SettingRow = 3,   // one setting: settingId
    PlaceRow = 4,     // the Places header (placeIndex kPlacesHeader) or one place: source
};

// The placeIndex of the Places section's header row.
inline constexpr int32_t kPlacesHeader = -2;

// One line of the menu list, rebuilt each frame. Unused fields hold -1 (indices) or None.
struct MenuRow {
    RowKind kind = RowKind::GroupRow;
    int32_t source = 0;  // 1 MapGenie, else Gamersky
    int32_t groupIndex = -1;
    int32_t categoryIndex = -1;
    CommandId settingId = CommandId::None;
    MarkerRef marker;
    int32_t placeIndex = kPlacesHeader;  // PlaceRow: a region, kElsewhere or the header
};

enum class MenuTab : int32_t { Filters = 0, Search = 1, Settings = 2 };

struct OverlayModel {
    OverlayModel() = default;
    // The settings' save policy refers to this object's own fields.
    OverlayModel(const OverlayModel&) = delete;
    OverlayModel& operator=(const OverlayModel&) = delete;

    std::filesystem::path dataFolder;
    std::filesystem::path settingsPath;
    Settings settings;
    // The save policy of the settings file: every change saves at once, a failed save is owed
    // and tried again, and the player is told (model/save_notices.h).
    PendingSave settingsSave{settingsPath, [this] { return settings.save(settingsPath); }};
    StringTable strings;
    MarkerStore markers;
    MapView mapView;

    // UI state. The view's size is the one of the frame being made (decideFrame sets it).
    float viewWidth = 1920.0f;
    float viewHeight = 1080.0f;
    bool menuOpen = false;
    MenuTab menuTab = MenuTab::Filters;
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    MarkerRef hovered;
    MarkerRef pinned;
    float cardScroll = 0.0f;
    float menuScroll = 0.0f;
    int32_t selectedRow = -1;
    std::u16string searchText;
    bool searchActive = false;
    bool searchDirty = false;
    // Typing a note on the card (marker_notes): the marker and the text typed so far.
    bool noteActive = false;
    MarkerRef noteMarker;
    std::u16string noteText;
    std::u16string toastText;
    double toastTimeLeft = 0.0;  // seconds
    // "YYYY-MM-DD" of the backup progress.json was restored from at start-up, until the
    // player has been told (tellRestoredProgress); empty otherwise.
    std::string restoredProgressDay;
    double clockSeconds = 0.0;

    // Progress brought in from KarvonaMap/import/ (model/progress_transfer.h): the worker that
    // reads the files, how many wait there at the last count, when to count again, an import
    // the player asked for and the worker has not started yet, and the slot it was asked for.
    ProgressImporter importer;
    int32_t importWaiting = 0;
    double nextImportScan = 0.0;
    bool importRequested = false;
    int32_t importSlot = 0;

    // Which icon atlases the device holds: bit 0 Gamersky, bit 1 MapGenie.
    unsigned atlasMask = 0;

    // Decisions, taken before drawing (model/frame_decisions.h).
    // The rows of the menu list for menuTab (model/menu_list.h).
    std::vector<MenuRow> menuRows;
    std::vector<MarkerRef> searchResults;
    // The pin clusters of the current zoom and shown set (cluster_pins).
    ClusterCache clusters;
    // The route through the nearest uncollected markers, when the player turned it on.
    RouteState route;
    // Progress by place: the place filter and each place's counts (show_places, tracker_by).
    PlaceState places;
};

}  // namespace kmap
