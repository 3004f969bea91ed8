#pragma once
// The outermost frames of the plug-in's own code on every thread that is not the plug-in's:
// the script entry (host's script thread), the keyboard callback (host's thread), process attach
// and detach (the loader) and the overlay thread's body (whose caller is the thread runtime). An
// exception that reached any of their callers would end the game, so each runs its work inside
// runGuarded: a fault is logged in one line and the plug-in goes inert for the rest of the run.
//
// Inert is the state of an unload: the bridge's quit flag is set, so the script loop, the
// teleport and the overlay's frame loop end at their next test, the script entry returns at
// once and the keyboard callback ignores every key. The flag is never cleared.
//
// Any thread. Nothing here throws.

#include <exception>

namespace kmap {

// Logs "Stopped by an error in WHERE: REASON. KarvonaNativeMap stays inactive until the game
// restarts." and sets the bridge's quit flag.
void stopAfterFault(const char* where, const char* reason) noexcept;

// Runs `work()`. True when it returned; false when it threw, after stopAfterFault(where, ...).
template <typename Work>
bool runGuarded(const char* where, Work&& work) noexcept {
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        stopAfterFault(where, error.what());
    } catch (...) {
        stopAfterFault(where, "an exception of unknown type");
    }
    return false;
}

}  // namespace kmap
