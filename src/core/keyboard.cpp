#include "core/keyboard.h"

#include "core/fault_barrier.h"
#include "core/game_bridge.h"

namespace kmap {

KeyBindings& keyBindings() {
    static constinit KeyBindings bindings;
    return bindings;
}

namespace {

void raiseKeyFlag(uint32_t key) {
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
    if (bridge.overlayInteractive.load()) {
        return;
    }
    if (key == keys.routeKey.load(std::memory_order_relaxed)) {
        bridge.routeKeyPressed.store(true);
        return;
    }
    if (!bridge.mapOpen.load()) {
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

}  // namespace

void keyboardCallback(uint32_t key, uint16_t, uint8_t, int32_t, int32_t, int32_t wasDownBefore,
                      int32_t isUpNow) {
    // After an unload began or a fault stopped the plug-in, keys mean nothing any more.
    if (isUpNow != 0 || wasDownBefore != 0 || key == 0 || gameBridge().quit.load()) {
        return;
    }
    runGuarded("the keyboard callback", [key] { raiseKeyFlag(key); });
}

}  // namespace kmap
