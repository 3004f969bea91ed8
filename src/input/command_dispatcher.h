#pragma once
// The command dispatcher: what a button, a settings row, a list row or a key (by its CommandId,
// model/command_ids.h) does to the overlay's state, and the actions behind it. The input step and
// the window's handlers (OverlayInput) end here. Overlay thread only.

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/game_bridge.h"
#include "model/command_ids.h"
#include "model/setting_changes.h"
#include "ui/overlay_state.h"

namespace kmap {

struct CommandDispatcher {
    // Opens (true) or closes (false) the menu; installed by the overlay thread.
    std::function<void(bool)> interactiveCallback;

    // A settings row's id runs the row's command (model/setting_rows.h); an id that names no
    // command does nothing.
    void runCommand(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                    CommandId id);
    void activateRow(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                     int32_t rowIndex, bool onPill);
    void toggleCollectedSelected(OverlayState& state);
    void teleportSelected(OverlayState& state, GameBridge& bridge);
    void calibrate(OverlayState& state, const PlayerState& player);

    void setMenuOpen(bool open) {
        if (interactiveCallback) {
            interactiveCallback(open);
        }
    }
};

}  // namespace kmap
