#include "core/keyboard.h"

#include "core/game_bridge.h"

namespace kmap {

KeyBindings& keyBindings() {
    static constinit KeyBindings bindings;
    return bindings;
}

void keyboardCallback(uint32_t key, uint16_t, uint8_t, int32_t, int32_t, int32_t wasDownBefore,
                      int32_t isUpNow) {
    if (isUpNow != 0 || wasDownBefore != 0 || key == 0) {
        return;
    }
    const KeyBindings& keys = keyBindings();
    GameBridge& bridge = gameBridge();
    if (key == keys.menuKey.load(std::memory_order_relaxed)) {
        bridge.menuKeyPressed.store(true);
        return;
    }
    if (key == keys.overlayToggleKey.load(std::memory_order_relaxed)) {
        bridge.toggleKeyPressed.store(true);
        return;
    }
    if (!bridge.mapOpen.load() || bridge.overlayInteractive.load()) {
        return;
    }
    if (key == keys.quickCollectKey.load(std::memory_order_relaxed)) {
        bridge.collectKeyPressed.store(true);
    } else if (key == keys.quickTeleportKey.load(std::memory_order_relaxed)) {
        bridge.teleportKeyPressed.store(true);
    } else if (key == kVirtualKeyTab) {
        bridge.tabPressed.store(true);
    } else if (key == kVirtualKeyOpenBracket) {
        bridge.syncDelaySteps.fetch_sub(1);
    } else if (key == kVirtualKeyCloseBracket) {
        bridge.syncDelaySteps.fetch_add(1);
    }
}

}  // namespace kmap
