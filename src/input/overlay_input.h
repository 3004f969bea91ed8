#pragma once
// The overlay's input: the per-frame step (clocks, the key flags of the host's keyboard
// callback, the pointer and the hovered pin, polling of the physical keys) and the handlers
// behind the overlay window's messages while the menu is open; all of them end in the command
// dispatcher (input/command_dispatcher.h). Overlay thread only. Positions are DIPs of the
// overlay.
//
// A key press can reach the overlay on three paths: the host's keyboard callback (a bridge
// flag), polling of the physical key state, and, while the menu is open, the overlay window's
// key message. A press taken on one path starts a short cool-down for its action on the others,
// so that the same press seen there does not act a second time; the latches make a key held
// down act once. A key message the open menu takes is that key's press for polling and for the
// callback too, and the character message that follows a key it acted on is not typed.

#include <array>
#include <cstdint>

#include "core/game_bridge.h"
#include "input/command_dispatcher.h"
#include "input/input_services.h"
#include "input/window_event.h"
#include "ui/overlay_state.h"

namespace kmap {

// The most UTF-16 units the search box holds.
inline constexpr size_t kSearchTextLimit = 48;
// How long a press taken on one path keeps the other path from acting on it, seconds. A
// cool-down also lasts at least until the next frame has looked, however long that frame took
// (under Wine a frame can take longer than the cool-down).
inline constexpr double kKeyCooldownSeconds = 0.15;
// Pick radii of the pointer, DIPs: the mouse, the game's map cursor, a click.
inline constexpr float kMousePickRadius = 20.0f;
inline constexpr float kMapCursorPickRadius = 26.0f;
inline constexpr float kClickPickRadius = 22.0f;

// Virtual-key codes of the fixed keys.
inline constexpr uint32_t kKeyBackspace = 8;
inline constexpr uint32_t kKeyTab = 9;
inline constexpr uint32_t kKeyEnter = 13;
inline constexpr uint32_t kKeyEscape = 27;
inline constexpr uint32_t kKeySlash = 191;         // '/' on US layouts
inline constexpr uint32_t kKeyOpenBracket = 219;   // '['
inline constexpr uint32_t kKeyCloseBracket = 221;  // ']'

// The marker under (x, y) among the pins the last frame drew, or none. The previous marker
// stays chosen while it is drawn within radius + 4 and no other pin is more than 3 DIPs
// nearer; among equally near pins the first drawn wins.
MarkerRef pickPin(const OverlayState& state, float x, float y, float radius, MarkerRef previous);

// One cool-down per action a key can start (the brackets share one).
enum KeyAction : size_t {
    MenuAction,
    ToggleAction,
    CollectAction,
    TeleportAction,
    DelayAction,
    RouteAction,
    SourceAction  // Tab: the next data source
};

struct KeyCooldowns {
    std::array<double, 7> left{};      // by KeyAction, seconds
    std::array<uint8_t, 7> skipped{};  // clock steps still to skip since the start

    // `steps`: how many clock steps leave the cool-down untouched. One covers the frame after
    // a press taken in a frame's input step; a press taken in the message pump, before the
    // frame's own step, needs two to cover the next frame as well.
    void start(KeyAction action, uint8_t steps = 1) {
        left[action] = kKeyCooldownSeconds;
        skipped[action] = steps;
    }
    bool ready(KeyAction action) const { return left[action] <= 0.0; }
    void step(double dt);
    void clear() { *this = KeyCooldowns{}; }
};

struct OverlayInput : CommandDispatcher {
    using Action = KeyAction;
    // The polled keys, in polling order.
    enum PolledKey : size_t {
        MenuKey,
        ToggleKey,
        CollectKey,
        TeleportKey,
        DelayDownKey,
        DelayUpKey,
        RouteKey
    };

    // The system's key state, mouse and clipboard; tests put their own in.
    InputServices* services = &platformInputServices();

    bool trackerDragging = false;
    float dragOffsetX = 0.0f;  // from the tracker's top-left corner to the grab point
    float dragOffsetY = 0.0f;
    bool mapCursorMode = false;  // the game's map cursor, not the mouse, is the pointer
    bool haveMousePosition = false;
    int32_t lastMouseX = 0;  // screen pixels, previous frame
    int32_t lastMouseY = 0;
    float lastCursorX = 0.0f;  // the map cursor's world position, previous frame
    float lastCursorY = 0.0f;
    std::array<bool, 7> latches{};  // by PolledKey
    KeyCooldowns cooldowns;         // against polling and the window, started by callback presses
    KeyCooldowns flagCooldowns;     // against the callback, started by polled and window presses
    // Against polling, started by window presses: under Wine the key state that polling reads
    // can show a key down only after its message reached the window.
    KeyCooldowns windowCooldowns;
    bool skipNextChar = false;  // the open menu acted on the key of the next Char message

    // Once per frame before drawing. `gameWindow` may be null; `dpi` is the overlay's.
    void frame(OverlayState& state, GameBridge& bridge, const PlayerState& player, void* gameWindow,
               float dpi, double dt);

    // One message of the overlay window, positions in client pixels at `dpi`. `bridge` may be
    // null: key presses and clicks then go to the default processing.
    WindowEventReply handleEvent(OverlayState& state, GameBridge* bridge, const WindowEvent& event,
                                 float dpi);

    // The window's messages while the menu is open (positions already in DIPs).
    void keyDown(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                 uint32_t virtualKey);
    void charInput(OverlayState& state, char16_t codeUnit);
    void mouseMove(OverlayState& state, float x, float y);
    // A left click; may start a tracker drag (trackerDragging is then set).
    void mouseDown(OverlayState& state, GameBridge& bridge, const PlayerState& player, float x,
                   float y);
    // Ends a tracker drag and saves where the tracker now is; nothing without a drag.
    void endDrag(OverlayState& state);
    // `delta` 120 per notch.
    void wheel(OverlayState& state, float x, float y, float delta);

private:
    void takeBridgeFlags(OverlayState& state, GameBridge& bridge, const PlayerState& player);
    void updatePointer(OverlayState& state, void* gameWindow, float dpi);
    void pollKeys(OverlayState& state, GameBridge& bridge, const PlayerState& player);
    // The key went down since the last poll (and the latch now follows it).
    bool pressed(PolledKey key, uint32_t code);
    // Latches follow the keys without acting (the open menu takes the keys).
    void followKeys(const Settings& settings);
    // A key message of the open menu: the key's press for polling and the callback. False when
    // the callback already acted on this press.
    bool takeWindowPress(const Settings& settings, uint32_t virtualKey);
    void pasteClipboard(OverlayState& state);
};

}  // namespace kmap
