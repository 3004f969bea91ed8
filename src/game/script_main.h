#pragma once
// The script entry point that the plug-in registers with the host at process attach. The host
// calls it once, on its script thread; it returns when the plug-in unloads (the bridge's quit
// flag).

namespace kmap {

void scriptMain();

}  // namespace kmap
