#include "game/script_main.h"

#include <filesystem>
#include <string>

#include "core/game_bridge.h"
#include "core/host_api.h"
#include "core/log.h"
#include "core/plugin.h"
#include "game/script_loop.h"
#include "overlay/overlay_window.h"
#include "platform/utf.h"

namespace kmap {

namespace {

// The settings record that OverlayWindow::start loaded, read by the loop without a lock. Until
// the overlay hands its record out, the loop works with the defaults (stat probe and minimap
// catalog off, the default blip style).
const Settings* overlaySettingsForScript() {
    return nullptr;
}

}  // namespace

void scriptMain() {
    const HostApi& host = hostApi();
    GameBridge& bridge = gameBridge();
    bridge.gameBase = host.getGameBase != nullptr ? host.getGameBase() : 0;
    bridge.gameBuild = host.getGameVersion != nullptr ? host.getGameVersion() : 0;

    void* module = pluginModule();
    std::filesystem::path folder = pluginFolder(module);
    std::string folderText = toNarrow(folder.u16string());
    logMessage("Initializing KarvonaNativeMap v1.8 (base=0x%llX build=%u data=%s)",
               static_cast<unsigned long long>(bridge.gameBase),
               static_cast<unsigned>(bridge.gameBuild), folderText.c_str());

    overlayWindow().start(module, folder, &bridge);

    ScriptLoop loop;
    if (!loop.startUp(folder, bridge, overlaySettingsForScript())) {
        return;
    }
    while (loop.tick()) {
    }
}

}  // namespace kmap
