#pragma once
// The command dispatcher: what a button, a settings row, a list row or a key (by its CommandId,
// ui/command_ids.h) does to the overlay's state, and the actions behind it. The input step and
// the window's handlers (OverlayInput) end here. Overlay thread only.

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/game_bridge.h"
#include "model/command_ids.h"
#include "ui/overlay_state.h"

namespace kmap {

// The next value of the setting cycles of the settings rows.
float nextIconScale(float value);
float nextOverlayOpacity(float value);
int32_t nextMinimapBlips(int32_t value);

// Writes the settings file through state.settingsSave. When that fails the change stays in
// memory, the save is owed (tried again and told by tellAndRetrySaves), and the result is false.
bool saveSettings(OverlayState& state);

struct CommandDispatcher {
    // Opens (true) or closes (false) the menu; installed by the overlay thread.
    std::function<void(bool)> interactiveCallback;

    // An id that names no command does nothing.
    void runCommand(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                    CommandId id);
    void activateRow(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                     int32_t rowIndex, bool onPill);
    void toggleCollectedSelected(OverlayState& state);
    void teleportSelected(OverlayState& state, GameBridge& bridge);
    void calibrate(OverlayState& state, const PlayerState& player);
    // Turns the route on (planned at once when the player is known) or off, with a toast.
    void toggleRoute(OverlayState& state, const PlayerState& player);
    void adjustSyncDelay(OverlayState& state, int32_t steps);
    // False when the settings file could not be written (the switch stays in memory).
    bool setLanguage(OverlayState& state, std::string_view code);

    void setMenuOpen(bool open) {
        if (interactiveCallback) {
            interactiveCallback(open);
        }
    }
};

}  // namespace kmap
