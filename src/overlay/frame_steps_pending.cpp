// Frame steps whose behaviour is not built yet do nothing. Each body moves to its own file when
// that step is built.

#include "overlay/frame_steps.h"

namespace kmap {

void runInputFrame(OverlayState&, GameBridge&, const PlayerState&, WindowHandle, float, double) {}

}  // namespace kmap
