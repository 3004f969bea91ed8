#pragma once
// The map pins layer: one pin for every marker of the shown sources that passes the filters and
// lies within 24 DIPs of the view, recorded in pinHits; then the hovered marker with its label
// and the pinned marker with its pulse, or an edge indicator when it lies off screen. With
// cluster_pins on, crowded pins are drawn as clusters instead (ui/clusters.h).
// Overlay thread only; drawPinsLayer itself is declared in ui/layers.h.

#include <optional>
#include <span>
#include <string_view>

#include "core/bridge_values.h"
#include "ui/overlay_state.h"

namespace kmap {

// Pin radius and opacity for the current frame.
struct PinStyle {
    float radius = 0.0f;
    float alpha = 0.0f;
};

// The screen span of 100 m east of the map centre, DIPs (18 when it does not project).
float centreSpanOf100m(const OverlayState& state);

// From the screen span of 100 m at the map centre (18 DIPs when it does not project):
// clamp(log2(span) x 1.15 + 7.5, 7.5, 13.5) x icon_scale; the opacity is overlay_opacity,
// x 0.35 while the game dims its map.
PinStyle pinStyle(const OverlayState& state);

// The colour of the mark on a pin whose marker has a note (marker_notes).
inline constexpr uint32_t kNoteMarkColor = 0xFFE08A;

// Whether the pin of a marker carries the note mark: marker_notes is on and it has a note.
bool carriesNoteMark(const OverlayState& state, const Marker& marker);
// The small mark at the upper right of a pin of `radius` at (x, y) whose marker has a note.
void drawNoteMark(DrawList& list, float x, float y, float radius, float alpha);

// One source's pins (nothing when the database is not loaded).
void drawSourcePins(OverlayState& state, const MarkerDatabase& database, const PinStyle& style);

// The label box of the hovered pin at (x, y): 24 DIPs high, ending 10 DIPs above the pin, its
// width clamp(n x 11.5 + 22, 110, 360) for a text of n UTF-16 units.
Rect hoverLabelBox(float x, float y, float pinRadius, size_t textLength);

// Where the hovered label is drawn: hoverLabelBox, else the same box below the pin, each moved
// sideways the least (at most its width) to lie inside the view and 4 DIPs clear of `panels`
// (empty ones are ignored); the one moved less, above on a tie. Nothing where neither fits.
std::optional<Rect> placeHoverLabel(float x, float y, float pinRadius, size_t textLength,
                                    float viewWidth, float viewHeight,
                                    std::span<const Rect> panels);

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
void drawPinnedEdgeIndicator(OverlayState& state, const PlayerState& player);

// Leaves the hovered pin's or cluster's label for drawHoverLabel (the frame draws it after the
// detail card), and its disc as the one under the pointer for the card to keep clear of.
// `textOptions` are the text's TextOption bits.
void queueHoverLabel(OverlayState& state, std::u16string_view text, float x, float y,
                     float pinRadius, uint8_t textOptions = 0);
// Draws the queued label clear of this frame's detail card, tracker, banner, nearby HUD and menu
// (nothing where it fits nowhere), then forgets it.
void drawHoverLabel(OverlayState& state);

}  // namespace kmap
