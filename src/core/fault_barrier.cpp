#include "core/fault_barrier.h"

#include "core/game_bridge.h"
#include "core/log.h"

namespace kmap {

void stopAfterFault(const char* where, const char* reason) noexcept {
    // Inert first: whatever the log sink does, the plug-in stops.
    gameBridge().quit.store(true);
    try {
        logMessage(
            "Stopped by an error in %s: %s. KarvonaNativeMap stays inactive until the game "
            "restarts.",
            where, reason);
    } catch (...) {
        // The host's log entry itself threw: there is nowhere left to say so.
    }
}

}  // namespace kmap
