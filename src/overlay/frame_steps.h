#pragma once
// Per-frame steps of the overlay that join the game sync (game/game_sync.h) and the input
// handling to the overlay's state. The frame loop calls them in its order. Overlay thread only.

#include "core/game_bridge.h"
#include "game/game_sync.h"
#include "overlay/overlay_shell.h"
#include "ui/overlay_state.h"

namespace kmap {

// The game's finds onto the map (GameSync::processGameFinds), and the sync toast when they
// added markers.
void runGameSync(OverlayState& state, GameSync& sync, GameBridge& bridge, double nowSeconds);

// Hotkeys, hover and the frame clock.
void runInputFrame(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                   WindowHandle gameWindow, float dpi, double dt);

}  // namespace kmap
