#pragma once
// The menu list's rows: what the list of the open tab holds (category groups and categories,
// search results, settings), decided before the menu is drawn. Overlay thread only.

#include "core/bridge_values.h"
#include "model/overlay_model.h"

namespace kmap {

// Refills menuRows for menuTab: on Filters one row per group of the shown, loaded sources
// (Gamersky first) and one per category of each unfolded group; on Search one row per result,
// running the search first when searchDirty is set (and clearing it); on Settings one row per
// row of settingRows() (model/setting_rows.h). Clamps selectedRow into the rows (0 without rows).
void buildMenuRows(OverlayModel& state, const PlayerState& player);

}  // namespace kmap
