#pragma once
// A window message of the overlay window as the portable input code sees it: the window
// procedure translates each message it passes on into one of these, once, and applies the
// reply (the message's result, the mouse capture, the cursor).

#include <cstdint>

namespace kmap {

enum class WindowEventKind : uint8_t {
    MouseMove,    // x, y
    MouseDown,    // left button; x, y
    MouseUp,      // left button
    Wheel,        // x, y (client coordinates), wheelDelta (120 per notch)
    Char,         // codeUnit
    KeyDown,      // virtualKey
    CaptureLost,  // the window lost the mouse capture
    SetCursor,    // the system asks which cursor to show over the window
};

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::MouseMove;
    int32_t x = 0;  // client pixels of the overlay window
    int32_t y = 0;
    int32_t wheelDelta = 0;
    char16_t codeUnit = 0;    // one UTF-16 unit of typed text
    uint32_t virtualKey = 0;  // the key of a key press
};

struct WindowEventReply {
    // The overlay took the message; otherwise (and for CaptureLost always) the default
    // processing follows.
    bool handled = false;
    bool captureMouse = false;  // a tracker drag began: capture the mouse
    bool releaseMouse = false;  // the drag ended on the button's release
};

}  // namespace kmap
