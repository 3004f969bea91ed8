#pragma once

// The headless game's simulated keyboard, mouse, clipboard and window size, which the plug-in's
// posix shells read as the headless display (src/platform/headless_display.h) through the C
// functions this program exports. Keys stay down until released; mouse actions, typed text and
// key presses also queue window events for the overlay, which takes them once a frame (and
// passes them on only while its window is interactive, as a click-through window would).
// Positions are client pixels of the game window, whose client area lies at the screen's
// origin.
//
// Thread use: changed on the game's main thread, read from any thread.

#include <cstdint>
#include <string>

namespace kmap::standin::simulated {

void setClientSize(int width, int height);
void setKey(std::uint32_t virtualKey, bool down);
// A key press for the window with the keyboard focus (the overlay while it is interactive),
// followed by its character, if it gives one, as the system's translation of the message does.
void keyPress(std::uint32_t virtualKey, bool control = false);
void moveMouse(int x, int y);
void mouseButton(bool down);
void wheel(int x, int y, double notches);
// Each character after a key press of the packet key, as injected Unicode input arrives.
void typeText(const std::u16string& text);
void setClipboard(const std::u16string& text);
// Back to the start: nothing held, no events, the mouse at the screen's centre, no clipboard.
void reset();

}  // namespace kmap::standin::simulated
