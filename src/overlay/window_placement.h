#pragma once
// The decisions behind the overlay's window: which top-level window is the game, and whether
// and where the overlay shows over it. Portable: the shell samples the windows into plain
// records, these functions decide, the shell applies.

#include <cstdint>
#include <vector>

#include "overlay/overlay_shell.h"

namespace kmap {

// The game window among `windows` (in enumeration order): the first visible window of this
// process whose class is "sgaWindowClass" in any letter case; failing that, the visible window
// of this process with the largest client area of at least 640 x 360 whose class contains
// neither "ViceHook" nor "Karvona" (earlier windows win ties). The overlay window itself never
// counts. Null when there is none.
WindowHandle chooseGameWindow(const std::vector<TopLevelWindow>& windows, uint32_t processId,
                              WindowHandle overlayWindow);

// The overlay shows over the active game: a window of the process in the foreground (the game
// or the overlay) and the game not minimised. With no foreground window at all (a switch under
// way) a shown overlay stays shown and an open menu open.
// What one frame's tracking step knows besides the window sample.
struct TrackingState {
    bool mapOpen = false;
    bool menuOpen = false;
    bool showNearbyHud = false;
    bool routeOn = false;       // the route's row shows in the HUD while the map is closed
    bool toastShowing = false;  // toastTimeLeft above 0
    bool visible = false;       // the overlay window is shown now
    int width = 0;              // the device's current size and DPI
    int height = 0;
    float dpi = 96.0f;
};

struct TrackingDecision {
    bool closeMenu = false;  // the game is inactive while the menu is open
    bool changeVisibility = false;
    ShowCommand show = ShowCommand::Hide;
    bool visible = false;  // the visibility after this frame
    bool move = false;     // SetWindowPos to the target rectangle
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool resize = false;  // the target must follow the new size or DPI
};

TrackingDecision decideTracking(const GameWindowSample& sample, const TrackingState& state);

// False when no sample can change the decision (the overlay is hidden and nothing wants it
// shown): the game window need not be asked about then, each question being a server call
// under Wine.
bool trackingNeedsSample(const TrackingState& state);

// Where the foreground goes when the menu closes: to the game window when the overlay holds it
// (the player closed the menu), else nowhere (null): another program that took it keeps it,
// and the game keeps it when it has it.
WindowHandle foregroundOnMenuClose(WindowHandle foreground, WindowHandle overlay,
                                   WindowHandle game);

}  // namespace kmap
