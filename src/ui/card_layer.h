#pragma once
// The detail card: one marker in a panel at the right edge of the view (icon, source, category
// and its progress, title, coordinates, distance, collected state, guide text), with the
// Collect, Teleport and Calibrate buttons while the menu is open and a key hint while it is
// closed. Overlay thread only; drawDetailCard itself is declared in ui/layers.h.

#include <cstddef>

#include "ui/draw_list.h"

namespace kmap {

// The card's height for a guide text of `guideLines` lines (at least one is counted): the header,
// title and coordinates (88 DIPs), the text, and the buttons (menu open) or the key hint below
// it; at most 410 DIPs with the menu open and 310 without, where a longer text scrolls.
// `extraHeight` (the place line, the note and its button) is added to both.
float detailCardHeight(bool menuOpen, size_t guideLines, float extraHeight = 0.0f);

// The card's rectangle in a view `viewWidth` wide: clamp(0.21 x width, 320, 390) wide, 22 DIPs
// from the right edge, from y 58 down detailCardHeight; moved to end 10 DIPs left of a drawn
// tracker that it would overlap, unless that would put it beyond the view's left edge. The
// default line count gives the tallest card.
Rect detailCardRect(float viewWidth, bool menuOpen, const Rect& trackerRect,
                    size_t guideLines = 1000, float extraHeight = 0.0f);

// Where `card` is drawn while the pin of `pinRadius` at (pinX, pinY) is hovered: the card itself
// when it keeps 12 DIPs beyond the radius (the highlight ring and a gap) from the pin's centre,
// else the card moved the least below or above the pin (there also slid sideways: to end left of
// the tracker, to start right of the menu, or centred over the pin), or straight left or right of
// it, to keep that clearance, inside the view (8 DIPs from its sides and bottom, from y 58 down),
// preferring places off the `menu`, then off the `tracker` (empty ones are ignored), then off the
// pin's `label` box. With no such place it stays.
Rect placeCardClearOfPin(const Rect& card, float pinX, float pinY, float pinRadius,
                         const Rect& label, float viewWidth, float viewHeight, const Rect& menu,
                         const Rect& tracker);

}  // namespace kmap
