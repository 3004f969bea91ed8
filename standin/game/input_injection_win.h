#pragma once

// The player's hands for the stand-in game's window: keys, mouse and text injected with
// SendInput as the system delivers a real player's input, and the clipboard. Positions are
// client pixels of `window`. Each returns false with a reason when the system refuses.
//
// Thread use: the game's main thread.

#include <windows.h>

#include <cstdint>
#include <string>

namespace kmap::standin::input {

bool moveMouse(HWND window, double x, double y, std::string& error);
bool click(HWND window, double x, double y, std::string& error);
bool wheel(HWND window, double x, double y, double notches, std::string& error);
bool pressKey(std::uint32_t virtualKey, std::string& error);
bool setKey(std::uint32_t virtualKey, bool down, std::string& error);
bool drag(HWND window, double x1, double y1, double x2, double y2, std::string& error);
bool typeText(const std::u16string& text, std::string& error);
// The text on the clipboard (owned by `window`), then Ctrl+V.
bool paste(HWND window, const std::u16string& text, std::string& error);

}  // namespace kmap::standin::input
