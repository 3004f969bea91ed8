#include "game/script_main.h"

#include "core/game_bridge.h"
#include "core/host_api.h"

namespace kmap {

void scriptMain() {
    const HostApi& host = hostApi();
    while (!gameBridge().quit.load()) {
        host.scriptWait(0);
    }
}

}  // namespace kmap
