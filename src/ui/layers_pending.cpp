// Layers whose drawing is not built yet draw nothing. Each body moves to its layer's own file
// when that layer is built.

#include "ui/layers.h"

namespace kmap {

void drawStatusBanner(OverlayState&, const PlayerState&) {}
void drawTracker(OverlayState&) {}
void drawNearbyHud(OverlayState&, const PlayerState&) {}
void drawDetailCard(OverlayState&, const PlayerState&, MarkerRef) {}
void drawToast(OverlayState&) {}

}  // namespace kmap
