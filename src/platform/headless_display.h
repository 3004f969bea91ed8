#pragma once
// The display of a headless run (the native Linux build, which opens no window): the keys,
// the mouse, the clipboard, the window events and the game window's size that the program the
// plug-in runs in offers, if it offers any. The program offers them as the C functions below,
// exported from its executable (the stand-in game does; docs/standin-game.md); a program
// without them has no display: no key is ever down, the mouse, the clipboard and the game
// window's size cannot be read and no window events come. Only the posix shells use this.
//
// Thread use: any thread; the program's functions must be safe to call from any thread.

#include <cstdint>
#include <string>

extern "C" {

enum KmapHeadlessEventKind : int32_t {
    kKmapHeadlessMouseMove = 0,  // x, y
    kKmapHeadlessMouseDown = 1,  // left button; x, y
    kKmapHeadlessMouseUp = 2,    // left button; x, y
    kKmapHeadlessWheel = 3,      // x, y, wheelDelta (120 a notch, positive away from the user)
    kKmapHeadlessChar = 4,       // code: one UTF-16 unit of typed text
    kKmapHeadlessKeyDown = 5,    // code: the virtual key
};

// One input event for the overlay window; positions in client pixels of the game window, whose
// client area lies at the screen's origin.
struct KmapHeadlessEvent {
    int32_t kind;
    int32_t x, y;
    int32_t wheelDelta;
    uint32_t code;
    int32_t control;  // Ctrl was held for this event
    double seconds;   // when it happened, on platform::steadySeconds()' clock
};

// What the program exports (each may be missing):
//   int kmap_headless_key_down(uint32_t virtualKey);         1: the key is down
//   int kmap_headless_cursor(int32_t* x, int32_t* y);        1: the mouse in screen pixels
//   long kmap_headless_clipboard(char16_t* text, long size); the text's length (copies at most
//                                                            size units), -1: no clipboard
//   int kmap_headless_next_event(KmapHeadlessEvent* event);  1: an event taken from the queue
//   int kmap_headless_client_size(int32_t* w, int32_t* h);   1: the game window's client size
}

namespace kmap::platform::headless {

// Whether the program offers a display at all.
bool available();
bool keyDown(uint32_t virtualKey);
bool cursorPosition(int32_t& x, int32_t& y);
// False without a clipboard; true with an empty text when it holds none.
bool clipboardText(std::u16string& text);
// The next event for the overlay window; false when none is waiting. The Ctrl state of the
// event taken last is what controlHeld() reports while it is handled.
bool nextEvent(KmapHeadlessEvent& event);
bool controlHeld();
bool gameClientSize(int32_t& width, int32_t& height);

}  // namespace kmap::platform::headless
