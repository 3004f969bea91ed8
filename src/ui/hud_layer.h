#pragma once
// The nearby HUD: up to three uncollected markers within 450 m of the player, in a small panel
// at the top right while the game's map is closed; while the route is on, its next stop comes
// first (with the nearby HUD off, that row alone). Overlay thread only; drawNearbyHud itself is
// declared in ui/layers.h.

#include <vector>

#include "core/bridge_values.h"
#include "data/marker_database.h"
#include "ui/layer_scratch.h"

namespace kmap {

inline constexpr double kNearbyRadius = 450.0;  // metres, inclusive

// Appends the database's uncollected markers of visible categories (markers without a category
// pass) whose offset-corrected position lies within 450 m of the player, in stored order.
// Nothing when the database is not loaded.
void collectNearby(const MarkerDatabase& database, const KeySet& collected, double offsetX,
                   double offsetY, const PlayerState& player, std::vector<NearbyCandidate>& out);

}  // namespace kmap
