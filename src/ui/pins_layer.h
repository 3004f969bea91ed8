#pragma once
// The map pins layer: one pin for every marker of the shown sources that passes the filters and
// lies within 24 DIPs of the view, recorded in pinHits; then the hovered marker with its label
// and the pinned marker with its pulse, or an edge indicator when it lies off screen. With
// cluster_pins on, crowded pins are drawn as clusters instead (ui/cluster_layer.h, decided by
// model/clusters.h). Overlay thread only; drawPinsLayer itself is declared in ui/layers.h.

#include <span>
#include <string_view>

#include "core/bridge_values.h"
#include "model/overlay_model.h"
#include "model/view_geometry.h"
#include "ui/frame_output.h"

namespace kmap {

// One source's pins (nothing when the database is not loaded).
void drawSourcePins(const OverlayModel& state, FrameOutput& out, const MarkerDatabase& database,
                    const PinStyle& style);

// Where the edge indicator of a marker projected at (x, y) off screen is drawn: the nearest
// point of the frame 36 DIPs inside the sides and the bottom and 56 below the top, moved along
// its edge out of `panels` (empty ones are ignored); the arrow's unit direction from there to
// the marker; its label box of `labelWidth` beside the disc on the side of the view's middle,
// else on the other side, below or above it, the first place no panel covers.
struct EdgeIndicator {
    float x = 0.0f;
    float y = 0.0f;
    float dx = 1.0f;
    float dy = 0.0f;
    Rect label;
};
EdgeIndicator placeEdgeIndicator(float x, float y, float viewWidth, float viewHeight,
                                 float labelWidth, std::span<const Rect> panels);

// While the pinned marker lies off screen: a pink disc at the edge with a white arrow towards it
// and a box with its title and (with a valid player) its distance from the player, clear of this
// frame's detail card, tracker and menu (the frame draws it after the card). Nothing while it is
// on screen or does not project. No hit area.
void drawPinnedEdgeIndicator(const OverlayModel& state, FrameOutput& out,
                             const PlayerState& player);

}  // namespace kmap
