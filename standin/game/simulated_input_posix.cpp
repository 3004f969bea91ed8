#include "game/simulated_input.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <set>

#include "platform/clock.h"
#include "platform/headless_display.h"

namespace kmap::standin::simulated {

namespace {

// The screen of a Windows run (Xvfb 1920 x 1080), whose pointer starts at its centre.
constexpr int kStartX = 960;
constexpr int kStartY = 540;

struct State {
    std::mutex mutex;
    std::set<std::uint32_t> keysDown;
    int mouseX = kStartX, mouseY = kStartY;
    std::optional<std::u16string> clipboard;
    std::deque<KmapHeadlessEvent> events;
    int clientWidth = 0, clientHeight = 0;
};

State& state() {
    static State s;
    return s;
}

void push(State& s, std::int32_t kind, std::uint32_t code = 0, std::int32_t wheelDelta = 0,
          bool control = false) {
    // A stalled overlay must not make the queue grow without bound.
    if (s.events.size() >= 4096) {
        s.events.pop_front();
    }
    s.events.push_back(
        {kind, s.mouseX, s.mouseY, wheelDelta, code, control ? 1 : 0, platform::steadySeconds()});
}

// The character a key press gives, as the system's message translation makes it on a US layout
// (no Shift): 0 for a key that gives none.
char16_t characterOf(std::uint32_t virtualKey, bool control) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return control ? static_cast<char16_t>(virtualKey - 'A' + 1)
                       : static_cast<char16_t>(virtualKey - 'A' + u'a');
    }
    if (control) {
        return 0;
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        return static_cast<char16_t>(virtualKey);
    }
    switch (virtualKey) {
        case 0x08:  // Backspace, Tab, Enter, Escape, Space
        case 0x09:
        case 0x0D:
        case 0x1B:
        case 0x20:
            return static_cast<char16_t>(virtualKey);
        case 0xBF:
            return u'/';
        case 0xDB:
            return u'[';
        case 0xDD:
            return u']';
        default:
            return 0;
    }
}

// Typed text arrives as the system delivers injected Unicode input: a key press of the
// packet key before each character.
constexpr std::uint32_t kPacketKey = 0xE7;

}  // namespace

void setClientSize(int width, int height) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.clientWidth = width;
    s.clientHeight = height;
}

void setKey(std::uint32_t virtualKey, bool down) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (down) {
        s.keysDown.insert(virtualKey);
    } else {
        s.keysDown.erase(virtualKey);
    }
}

void keyPress(std::uint32_t virtualKey, bool control) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    push(s, kKmapHeadlessKeyDown, virtualKey, 0, control);
    if (const char16_t character = characterOf(virtualKey, control); character != 0) {
        push(s, kKmapHeadlessChar, character);
    }
}

void moveMouse(int x, int y) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.mouseX = x;
    s.mouseY = y;
    push(s, kKmapHeadlessMouseMove);
}

void mouseButton(bool down) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    push(s, down ? kKmapHeadlessMouseDown : kKmapHeadlessMouseUp);
}

void wheel(int x, int y, double notches) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.mouseX = x;
    s.mouseY = y;
    push(s, kKmapHeadlessMouseMove);
    push(s, kKmapHeadlessWheel, 0, static_cast<std::int32_t>(notches * 120));
}

void typeText(const std::u16string& text) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (char16_t unit : text) {
        push(s, kKmapHeadlessKeyDown, kPacketKey);
        push(s, kKmapHeadlessChar, unit);
    }
}

void setClipboard(const std::u16string& text) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.clipboard = text;
}

void reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.keysDown.clear();
    s.events.clear();
    s.clipboard.reset();
    s.mouseX = kStartX;
    s.mouseY = kStartY;
}

}  // namespace kmap::standin::simulated

// The headless display the plug-in reads (platform/headless_display.h), exported from the
// program (standin/game/CMakeLists.txt).

extern "C" {

__attribute__((visibility("default"))) int kmap_headless_key_down(std::uint32_t virtualKey) {
    auto& s = kmap::standin::simulated::state();
    std::lock_guard lock(s.mutex);
    return s.keysDown.count(virtualKey) != 0 ? 1 : 0;
}

__attribute__((visibility("default"))) int kmap_headless_cursor(std::int32_t* x, std::int32_t* y) {
    auto& s = kmap::standin::simulated::state();
    std::lock_guard lock(s.mutex);
    *x = s.mouseX;
    *y = s.mouseY;
    return 1;
}

__attribute__((visibility("default"))) long kmap_headless_clipboard(char16_t* text, long size) {
    auto& s = kmap::standin::simulated::state();
    std::lock_guard lock(s.mutex);
    if (!s.clipboard) {
        return -1;
    }
    const long length = static_cast<long>(s.clipboard->size());
    if (text != nullptr && size > 0) {
        std::copy_n(s.clipboard->data(), std::min(size, length), text);
    }
    return length;
}

__attribute__((visibility("default"))) int kmap_headless_next_event(KmapHeadlessEvent* event) {
    auto& s = kmap::standin::simulated::state();
    std::lock_guard lock(s.mutex);
    if (s.events.empty()) {
        return 0;
    }
    *event = s.events.front();
    s.events.pop_front();
    return 1;
}

__attribute__((visibility("default"))) int kmap_headless_client_size(std::int32_t* width,
                                                                     std::int32_t* height) {
    auto& s = kmap::standin::simulated::state();
    std::lock_guard lock(s.mutex);
    if (s.clientWidth <= 0 || s.clientHeight <= 0) {
        return 0;
    }
    *width = s.clientWidth;
    *height = s.clientHeight;
    return 1;
}
}
