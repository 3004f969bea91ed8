#include "plugin/script_main.h"

#include <filesystem>
#include <string>

#include "core/fault_barrier.h"
#include "core/game_bridge.h"
#include "core/host_api.h"
#include "core/log.h"
#include "core/plugin.h"
#include "kmap_version.h"
#include "game/script_loop.h"
#include "overlay/overlay_window.h"
#include "platform/utf.h"

namespace kmap {

namespace {

void runScript() {
    const HostApi& host = hostApi();
    GameBridge& bridge = gameBridge();
    bridge.gameBase = host.getGameBase != nullptr ? host.getGameBase() : 0;
    bridge.gameBuild = host.getGameVersion != nullptr ? host.getGameVersion() : 0;

    void* module = pluginModule();
    std::filesystem::path folder = pluginFolder(module);
    std::string folderText = toNarrow(folder.u16string());
    logMessage("Initializing KarvonaNativeMap v" KMAP_VERSION_TEXT
               " (base=0x%llX build=%u data=%s)",
               static_cast<unsigned long long>(bridge.gameBase),
               static_cast<unsigned>(bridge.gameBuild), folderText.c_str());

    overlayWindow().start(module, folder, &bridge);

    // The loop works from the copy of its settings that start published through the bridge.
    ScriptLoop loop;
    if (!loop.startUp(folder, bridge)) {
        return;
    }
    while (loop.tick()) {
    }
}

}  // namespace

void scriptMain() {
    // An unload in progress, or an earlier fault: the plug-in stays inert.
    if (gameBridge().quit.load()) {
        return;
    }
    runGuarded("the script", runScript);
}

}  // namespace kmap
