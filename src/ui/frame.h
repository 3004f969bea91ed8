#pragma once
// Composition of one overlay frame into the draw list: the decisions, then the layers in their
// order. Overlay thread only. Geometry is in DIPs of the overlay's logical size.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bridge_values.h"
#include "ui/layers.h"
#include "ui/overlay_state.h"

namespace kmap {

// The layers a frame is composed of; the defaults are the real layers.
struct FrameLayers {
    void (*pins)(const OverlayModel&, FrameOutput&) = drawPinsLayer;
    void (*route)(const OverlayModel&, FrameOutput&, const PlayerState&) = drawRouteLayer;
    void (*banner)(const OverlayModel&, FrameOutput&, const PlayerState&) = drawStatusBanner;
    void (*tracker)(const OverlayModel&, FrameOutput&) = drawTracker;
    void (*nearbyHud)(const OverlayModel&, FrameOutput&, const PlayerState&) = drawNearbyHud;
    void (*detailCard)(const OverlayModel&, FrameOutput&, const PlayerState&,
                       MarkerRef) = drawDetailCard;
    void (*menu)(const OverlayModel&, FrameOutput&, const PlayerState&) = drawMenuPanel;
    void (*toast)(const OverlayModel&, FrameOutput&) = drawToast;
};

// Empties the draw list and composes the frame from the model: pins, the route (when on),
// banner, tracker and probe crosshairs on the open map, the nearby HUD outside it (also while
// only the route is on), then the detail card, the menu and the toast. Resets the hit areas and
// the panels' rectangles first, so input after the frame sees this frame's areas and none of a
// layer that was not drawn. A suppressed player state leaves the frame transparent and without
// hit areas.
void drawLayers(const OverlayModel& state, FrameOutput& out, const PlayerState& player,
                const FrameLayers& layers = FrameLayers{});

// One whole frame: the decisions on the model for a view of width x height (decideFrame), the
// layers (drawLayers), then the menu list's scroll as drawn back into the model.
void drawFrame(OverlayState& state, const PlayerState& player, float width, float height,
               const FrameLayers& layers = FrameLayers{});

}  // namespace kmap
