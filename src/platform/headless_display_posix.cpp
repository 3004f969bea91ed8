#include "platform/headless_display.h"

#include <atomic>

// Weak: resolved when the plug-in is loaded, null when the program exports no such function.
extern "C" {
__attribute__((weak)) int kmap_headless_key_down(uint32_t virtualKey);
__attribute__((weak)) int kmap_headless_cursor(int32_t* x, int32_t* y);
__attribute__((weak)) long kmap_headless_clipboard(char16_t* text, long size);
__attribute__((weak)) int kmap_headless_next_event(KmapHeadlessEvent* event);
__attribute__((weak)) int kmap_headless_client_size(int32_t* width, int32_t* height);
}

namespace kmap::platform::headless {

namespace {
// Written and read on the overlay thread (which takes the events and handles them).
std::atomic<bool> lastEventControl{false};
}  // namespace

bool available() {
    return kmap_headless_next_event != nullptr;
}

bool keyDown(uint32_t virtualKey) {
    return kmap_headless_key_down != nullptr && kmap_headless_key_down(virtualKey) == 1;
}

bool cursorPosition(int32_t& x, int32_t& y) {
    return kmap_headless_cursor != nullptr && kmap_headless_cursor(&x, &y) == 1;
}

bool clipboardText(std::u16string& text) {
    text.clear();
    if (kmap_headless_clipboard == nullptr) {
        return false;
    }
    // The text may change between the two calls: read until it fits.
    long length = kmap_headless_clipboard(nullptr, 0);
    while (length >= 0) {
        text.resize(static_cast<size_t>(length));
        const long now = kmap_headless_clipboard(text.data(), length);
        if (now <= length) {
            text.resize(static_cast<size_t>(now < 0 ? 0 : now));
            return now >= 0;
        }
        length = now;
    }
    return false;
}

bool nextEvent(KmapHeadlessEvent& event) {
    if (kmap_headless_next_event == nullptr || kmap_headless_next_event(&event) != 1) {
        return false;
    }
    lastEventControl = event.control != 0;
    return true;
}

bool controlHeld() {
    return lastEventControl.load();
}

bool gameClientSize(int32_t& width, int32_t& height) {
    return kmap_headless_client_size != nullptr &&
           kmap_headless_client_size(&width, &height) == 1 && width > 0 && height > 0;
}

}  // namespace kmap::platform::headless
