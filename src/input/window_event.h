#pragma once
// A window message of the overlay window as the portable input code sees it: the window
// procedure translates each message it passes on into one of these, once.

#include <cstdint>

namespace kmap {

enum class WindowEventKind : uint8_t {
    MouseMove,  // x, y
    MouseDown,  // left button; x, y
    Wheel,      // x, y (client coordinates), wheelDelta (120 per notch)
    Char,       // codeUnit
};

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::MouseMove;
    int32_t x = 0;  // client pixels of the overlay window
    int32_t y = 0;
    int32_t wheelDelta = 0;
    char16_t codeUnit = 0;  // one UTF-16 unit of typed text
};

}  // namespace kmap
