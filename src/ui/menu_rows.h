#pragma once
// The rows of the menu list: what each kind draws in its cell (a settings row's label and value
// come from its entry of model/setting_rows.h). Used by the menu panel; overlay thread only.

#include <string>

#include "core/bridge_values.h"
#include "model/menu_list.h"
#include "model/setting_rows.h"
#include "ui/frame_output.h"

namespace kmap {

// Draws the content of row `row` in its cell; `list` is the list rectangle (the minus and plus
// buttons of a settings row are drawn only when the row lies wholly inside it).
void drawMenuRow(const OverlayModel& state, FrameOutput& out, const PlayerState& player,
                 const MenuRow& row, const Rect& cell, const Rect& list);

// A reusable text buffer for composing one drawn text at a time (its storage is kept in the
// frame output, so a warm frame does not allocate). Overlay thread only.
std::u16string& menuTextBuffer(FrameOutput& out);

}  // namespace kmap
