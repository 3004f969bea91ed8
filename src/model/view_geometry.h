#pragma once
// Where the model's world lies on screen and how big a pin is drawn there: what the decisions
// and the drawing layers both ask of the view. Overlay thread only; pure reads of the model.

#include "model/overlay_model.h"

namespace kmap {

// The screen position of a world point in DIPs of the view; false when it does not project.
bool projectToView(const OverlayModel& state, double worldX, double worldY, float& x, float& y);

// The selected marker: pinned when set, else hovered when show_detail_on_hover is on.
MarkerRef selectedMarker(const OverlayModel& state);

// Pin radius and opacity for the current frame.
struct PinStyle {
    float radius = 0.0f;
    float alpha = 0.0f;
};

// The screen span of 100 m east of the map centre, DIPs (18 when it does not project).
float centreSpanOf100m(const OverlayModel& state);

// From the screen span of 100 m at the map centre (18 DIPs when it does not project):
// clamp(log2(span) x 1.15 + 7.5, 7.5, 13.5) x icon_scale; the opacity is overlay_opacity,
// x 0.35 while the game dims its map.
PinStyle pinStyle(const OverlayModel& state);

}  // namespace kmap
