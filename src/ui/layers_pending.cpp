// Layers whose drawing is not built yet draw nothing. Each body moves to its layer's own file
// when that layer is built.

#include "ui/layers.h"

namespace kmap {

void drawMenuPanel(OverlayState&, const PlayerState&) {}

}  // namespace kmap
