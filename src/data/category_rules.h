#pragma once
// Bulk changes of category visibility and group expansion for one source's database. The
// "Core Collectibles" preset picks categories by keyword rules on the group and category names
// as read from the data file (never the local names). Overlay thread only.

#include <cstdint>

#include "data/marker_database.h"

namespace kmap {

// Hides every category and folds every group, then shows the preset's categories and unfolds
// their groups. When nothing matched, the first group is unfolded and shown whole.
void applyCorePreset(MarkerDatabase& db);

// Every category's visible flag becomes `visible`; expansion is left alone.
void setAllVisible(MarkerDatabase& db, bool visible);

// Hides all of the group's categories when any of them is visible, else shows them all. An index
// out of range or a group without categories changes nothing.
void toggleGroupVisibility(MarkerDatabase& db, int32_t groupIndex);

}  // namespace kmap
