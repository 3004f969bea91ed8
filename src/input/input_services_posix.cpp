#include "input/input_services.h"
#include "platform/headless_display.h"

namespace kmap {

namespace {

// The headless shell: the keys, mouse and clipboard of the headless display (the program the
// plug-in runs in may offer them; platform/headless_display.h), and (as its window samples
// say) the game always in the foreground. The game window's client area lies at the screen's
// origin, so screen and client pixels are the same.
struct HeadlessInputServices final : InputServices {
    bool keyDown(uint32_t virtualKey) override { return platform::headless::keyDown(virtualKey); }
    bool controlHeld() override { return platform::headless::controlHeld(); }
    bool cursorPosition(int32_t& x, int32_t& y) override {
        return platform::headless::cursorPosition(x, y);
    }
    bool screenToClient(void* window, int32_t&, int32_t&) override {
        return window != nullptr && platform::headless::available();
    }
    bool foregroundInProcess() override { return true; }
    bool clipboardText(std::u16string& text) override {
        return platform::headless::clipboardText(text);
    }
};

}  // namespace

InputServices& platformInputServices() {
    // A plain static, not a leaked heap object: the plug-in can be unloaded, and the object
    // holds no state whose destruction could matter.
    static HeadlessInputServices services;
    return services;
}

}  // namespace kmap
