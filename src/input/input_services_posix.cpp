#include "input/input_services.h"

namespace kmap {

namespace {

// The headless shell: no keyboard, mouse or clipboard of its own, and (as its window samples
// say) the game is always in the foreground.
struct HeadlessInputServices final : InputServices {
    bool keyDown(uint32_t) override { return false; }
    bool controlHeld() override { return false; }
    bool cursorPosition(int32_t&, int32_t&) override { return false; }
    bool screenToClient(void*, int32_t&, int32_t&) override { return false; }
    bool foregroundInProcess() override { return true; }
    bool clipboardText(std::u16string& text) override {
        text.clear();
        return false;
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
