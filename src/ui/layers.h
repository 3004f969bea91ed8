#pragma once
// The layers drawFrame composes, in painting order. Overlay thread only.

#include "core/bridge_values.h"
#include "model/overlay_model.h"
#include "ui/frame_output.h"

namespace kmap {

// Map pins of the shown sources, then the hovered and the pinned marker.
void drawPinsLayer(const OverlayModel& state, FrameOutput& out);
// The route's line, numbered stops and length while the route is on (model/route.h).
void drawRouteLayer(const OverlayModel& state, FrameOutput& out, const PlayerState& player);
// Status banner at the top of the open map.
void drawStatusBanner(const OverlayModel& state, FrameOutput& out, const PlayerState& player);
// Collection tracker; sets trackerRect.
void drawTracker(const OverlayModel& state, FrameOutput& out);
// Nearest uncollected markers while the map is closed, after the route's next stop.
void drawNearbyHud(const OverlayModel& state, FrameOutput& out, const PlayerState& player);
// Detail card of the selected marker; sets cardRect.
void drawDetailCard(const OverlayModel& state, FrameOutput& out, const PlayerState& player,
                    MarkerRef selected);
// Menu panel; sets menuRect and menuListRect.
void drawMenuPanel(const OverlayModel& state, FrameOutput& out, const PlayerState& player);
// The toast text.
void drawToast(const OverlayModel& state, FrameOutput& out);

}  // namespace kmap
