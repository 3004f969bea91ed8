#pragma once
// The host's keyboard callback and the key codes it reacts to.

#include <atomic>
#include <cstdint>

namespace kmap {

// The five configurable key codes (32-bit virtual-key codes; 0 means "none" and never
// matches). The overlay stores the values of the settings menu_key, overlay_toggle_key,
// quick_collect_key, quick_teleport_key and route_key here when it loads or changes the
// settings; until then the defaults 'N', 'O', 'C', 'G' and none hold. Any thread may store; the
// keyboard callback loads them without further synchronisation.
struct KeyBindings {
    std::atomic<uint32_t> menuKey{'N'};
    std::atomic<uint32_t> overlayToggleKey{'O'};
    std::atomic<uint32_t> quickCollectKey{'C'};
    std::atomic<uint32_t> quickTeleportKey{'G'};
    std::atomic<uint32_t> routeKey{0};
};

KeyBindings& keyBindings();

inline constexpr uint32_t kVirtualKeyTab = 9;
inline constexpr uint32_t kVirtualKeyOpenBracket = 219;   // '['
inline constexpr uint32_t kVirtualKeyCloseBracket = 221;  // ']'

// Registered with the host at process attach; runs on whatever thread the host calls it from.
// Only a fresh press counts (no repeat, no release). The menu and toggle keys always count, the
// route key whenever the overlay is not interactive;
// quick-collect, quick-teleport, Tab and the brackets only while the map is open and the overlay
// is not interactive. It only sets key flags of the bridge and moves syncDelaySteps. Once the
// bridge's quit flag is set (an unload, or a fault that made the plug-in inert) it ignores every
// key. It never throws.
void keyboardCallback(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t isExtended,
                      int32_t isWithAlt, int32_t wasDownBefore, int32_t isUpNow);

}  // namespace kmap
