#pragma once
// The detail card: one marker in a panel at the right edge of the view (icon, source, category
// and its progress, title, coordinates, distance, collected state, guide text), with the
// Collect, Teleport and Calibrate buttons while the menu is open and a key hint while it is
// closed. Overlay thread only; drawDetailCard itself is declared in ui/layers.h.

#include "ui/draw_list.h"

namespace kmap {

// The card's rectangle in a view `viewWidth` wide: clamp(0.21 x width, 320, 390) wide, 22 DIPs
// from the right edge, from y 58 down 410 DIPs with the menu open and 310 without; moved to end
// 10 DIPs left of a drawn tracker that it would overlap, unless that would put it beyond the
// view's left edge.
Rect detailCardRect(float viewWidth, bool menuOpen, const Rect& trackerRect);

}  // namespace kmap
