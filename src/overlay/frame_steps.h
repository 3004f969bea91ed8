#pragma once
// Per-frame steps of the overlay that belong to the input handling. The frame loop calls them
// in its order. Overlay thread only. (The game sync and the minimap targets are game/game_sync.h
// and game/minimap_targets.h.)

#include "core/game_bridge.h"
#include "overlay/overlay_shell.h"
#include "ui/overlay_state.h"

namespace kmap {

// Hotkeys, hover and the frame clock.
void runInputFrame(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                   WindowHandle gameWindow, float dpi, double dt);

}  // namespace kmap
