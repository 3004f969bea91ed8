#pragma once
// A per-frame step of the overlay that joins the game sync (overlay/game_sync.h) to the overlay's
// state; the input step is OverlayInput::frame. The frame loop calls it in its order. Overlay
// thread only.

#include "core/game_bridge.h"
#include "overlay/game_sync.h"
#include "overlay/overlay_shell.h"
#include "ui/overlay_state.h"

namespace kmap {

// The game's finds onto the map (GameSync::processGameFinds), and the sync toast when they
// added markers.
void runGameSync(OverlayState& state, GameSync& sync, GameBridge& bridge);

}  // namespace kmap
