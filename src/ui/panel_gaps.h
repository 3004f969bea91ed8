#pragma once
// Free places between the overlay's panels, shared by the boxes that must keep clear of them
// (the toast, the hovered pin's label). Pure functions; any thread.

#include <span>

#include "ui/draw_list.h"

namespace kmap {

// Whether `box` overlaps one of `panels` grown by `gap` on every side; empty panels (no wider
// than zero) are ignored.
bool overlapsAnyPanel(const Rect& box, std::span<const Rect> panels, float gap = 0.0f);

// The left edge nearest `wantedLeft` where a box of `width` fits between `low` and `high` and
// between the panels (grown by `gap`) that share its rows `top`..`bottom`; false when no gap is
// wide enough. At most eight panels are looked at.
bool nearestFreeLeft(std::span<const Rect> panels, float top, float bottom, float width, float low,
                     float high, float gap, float wantedLeft, float& left);

}  // namespace kmap
