#pragma once
// The script entry point that the plug-in registers with the host at process attach. The host
// calls it once, on its script thread; it starts the overlay, runs one tick per host script
// frame and returns when the plug-in unloads (the bridge's quit flag). It is the only caller of
// natives. It never throws: an error inside is logged in one line and leaves the plug-in inert
// (core/fault_barrier.h); with the quit flag already set it returns at once.

namespace kmap {

void scriptMain();

}  // namespace kmap
