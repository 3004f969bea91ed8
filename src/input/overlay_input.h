#pragma once
// The overlay's input: the per-frame step (frame clock, toast time, the menu key from the host's
// keyboard callback) and the handlers behind the overlay window's messages while the menu is
// open (mouse moves, clicks on buttons and list rows, the wheel over the menu and the detail
// card, typing into the search box), and the commands they run.
//
// Built so far: the menu and search commands (close, tabs, search box, clear, tags); every
// other command id does nothing yet, and a click on a list row only selects it.
// Overlay thread only. Positions are DIPs of the overlay.

#include <functional>

#include "core/game_bridge.h"
#include "ui/commands.h"
#include "ui/overlay_state.h"

namespace kmap {

// The most UTF-16 units the search box holds.
inline constexpr size_t kSearchTextLimit = 48;

struct OverlayInput {
    // Opens (true) or closes (false) the menu; installed by the overlay thread.
    std::function<void(bool)> interactiveCallback;

    // Once per frame before drawing: advances clockSeconds and counts down toastTimeLeft by
    // `dt` seconds; a menu key press reported by the keyboard callback toggles the menu.
    void frame(OverlayState& state, GameBridge& bridge, double dt);

    void mouseMove(OverlayState& state, float x, float y);
    // A left click: the first button hit whose rectangle holds the point runs its command;
    // otherwise a click on a list row selects that row; a click elsewhere on the detail card or
    // the menu panel does nothing. Clears searchActive first.
    void mouseDown(OverlayState& state, GameBridge& bridge, const PlayerState& player, float x,
                   float y);
    // `delta` 120 per notch: over the detail card (of a selected marker) 44 DIPs a notch, never
    // below 0; over the menu panel 68 DIPs a notch within 0..menuScrollMax.
    void wheel(OverlayState& state, float x, float y, float delta);
    // Typed text while the search box is active: printable units are appended up to
    // kSearchTextLimit; the search becomes dirty and the list scrolls to the top.
    void charInput(OverlayState& state, char16_t codeUnit);

    void runCommand(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                    CommandId id);

    void setMenuOpen(bool open) {
        if (interactiveCallback) {
            interactiveCallback(open);
        }
    }
};

}  // namespace kmap
