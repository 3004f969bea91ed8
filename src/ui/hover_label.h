#pragma once
// The label of the hovered pin or cluster: queued by the layer that draws the pin, drawn after
// the detail card so that it keeps clear of it. Overlay thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "model/overlay_model.h"
#include "ui/frame_output.h"

namespace kmap {

// The label box of the hovered pin at (x, y): 24 DIPs high, ending 10 DIPs above the pin, its
// width clamp(n x 11.5 + 22, 110, 360) for a text of n UTF-16 units.
Rect hoverLabelBox(float x, float y, float pinRadius, size_t textLength);

// Where the hovered label is drawn: hoverLabelBox, else the same box below the pin, each moved
// sideways the least (at most its width) to lie inside the view and 4 DIPs clear of `panels`
// (empty ones are ignored); the one moved less, above on a tie. Nothing where neither fits.
std::optional<Rect> placeHoverLabel(float x, float y, float pinRadius, size_t textLength,
                                    float viewWidth, float viewHeight,
                                    std::span<const Rect> panels);

// Leaves the hovered pin's or cluster's label for drawHoverLabel (the frame draws it after the
// detail card), and its disc as the one under the pointer for the card to keep clear of.
// `textOptions` are the text's TextOption bits.
void queueHoverLabel(FrameOutput& out, std::u16string_view text, float x, float y, float pinRadius,
                     uint8_t textOptions = 0);
// Draws the queued label clear of this frame's detail card, tracker, banner, nearby HUD and menu
// (nothing where it fits nowhere), then forgets it.
void drawHoverLabel(const OverlayModel& state, FrameOutput& out);

}  // namespace kmap
