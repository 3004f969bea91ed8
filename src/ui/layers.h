#pragma once
// The layers drawFrame composes, in painting order. Overlay thread only.

#include "core/bridge_values.h"
#include "ui/overlay_state.h"

namespace kmap {

// Map pins of the shown sources, then the hovered and the pinned marker.
void drawPinsLayer(OverlayState& state);
// The route's line, numbered stops and length while the route is on (ui/route.h).
void drawRouteLayer(OverlayState& state, const PlayerState& player);
// Status banner at the top of the open map.
void drawStatusBanner(OverlayState& state, const PlayerState& player);
// Collection tracker; sets trackerRect.
void drawTracker(OverlayState& state);
// Nearest uncollected markers while the map is closed, after the route's next stop.
void drawNearbyHud(OverlayState& state, const PlayerState& player);
// Detail card of the selected marker; sets cardRect.
void drawDetailCard(OverlayState& state, const PlayerState& player, MarkerRef selected);
// Menu panel; sets menuRect and menuListRect.
void drawMenuPanel(OverlayState& state, const PlayerState& player);
// The toast text.
void drawToast(OverlayState& state);

}  // namespace kmap
