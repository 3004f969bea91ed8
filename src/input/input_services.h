#pragma once
// What the input code asks of the system: the physical key state, the mouse position, the
// foreground window and the clipboard. On Windows these are the Win32 calls; the headless
// Linux shell reads the headless display that the program it runs in may offer
// (platform/headless_display.h: the stand-in game's simulated keys, mouse and clipboard);
// without one its keys are never down and its mouse position and clipboard cannot be read.
// Tests hand OverlayInput their own services.
// Overlay thread only.

#include <cstdint>
#include <string>

namespace kmap {

struct InputServices {
    virtual ~InputServices() = default;
    // The key is down right now (GetAsyncKeyState, most significant bit).
    virtual bool keyDown(uint32_t virtualKey) = 0;
    // Ctrl is held for the message being handled (GetKeyState).
    virtual bool controlHeld() = 0;
    // The mouse position in screen pixels; false when it cannot be read.
    virtual bool cursorPosition(int32_t& x, int32_t& y) = 0;
    // Screen pixels into the client pixels of `window`; false when that fails.
    virtual bool screenToClient(void* window, int32_t& x, int32_t& y) = 0;
    // The foreground window belongs to this process (the game window or the overlay).
    virtual bool foregroundInProcess() = 0;
    // The clipboard's Unicode text. False when the clipboard cannot be opened; true with an
    // empty text when it holds no Unicode text. The clipboard is closed again in every case.
    virtual bool clipboardText(std::u16string& text) = 0;
};

// The system's services (one instance, never destroyed).
InputServices& platformInputServices();

}  // namespace kmap
