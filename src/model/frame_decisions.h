#pragma once
// The decisions a frame is drawn from, taken on the model before any layer draws: each is made
// by the code that owns it (the route, the pin clusters, the menu list with its search), so the
// drawing layers only read them. Overlay thread only.

#include "core/bridge_values.h"
#include "model/overlay_model.h"

namespace kmap {

// For a frame of width x height DIPs: keeps the route in step with the player (updateRoute),
// sets the view's size; then, unless the player state is suppressed, counts progress by place
// while places are shown or the tracker counts by place (from the player, else the map's
// centre; updatePlaceTally), bins the pin clusters and
// chooses the fanned one while clusters are drawn (the open map with the overlay and
// cluster_pins on), and rebuilds the menu's rows (running a search that is due) while the menu
// is open.
void decideFrame(OverlayModel& state, const PlayerState& player, float width, float height);

// The clusters' part of it: the binning (updateClusters) and the fanned cluster
// (decideClusterFan) while clusters are drawn.
void decidePinClusters(OverlayModel& state);

}  // namespace kmap
