#pragma once
// The menu panel: header (title, language and close buttons, status line), the Filters, Search
// and Settings tabs with their controls, the scrolled list of rows and the footer hint. Drawing
// it rebuilds the rows and registers every button's hit area; the input code turns clicks on
// those areas and rows into commands. drawMenuPanel itself is declared in ui/layers.h.
// Overlay thread only.

#include "core/bridge_values.h"
#include "model/overlay_model.h"
#include "ui/frame_output.h"

namespace kmap {

// Every list row is this high, in DIPs; a click at list top + scroll + 31 x i is on row i.
inline constexpr float kMenuRowHeight = 31.0f;
// Clicks on a group row this close to the list's right edge toggle the group's categories.
inline constexpr float kGroupPillWidth = 66.0f;

// The panel's rectangle for a view: from (20, 54), clamp(0.21 x width, 330, 395) wide, down
// to 26 DIPs above the bottom.
Rect menuPanelRect(float viewWidth, float viewHeight);

}  // namespace kmap
