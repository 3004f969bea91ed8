#pragma once
// Per-frame steps of the overlay that belong to the game sync and the minimap blips (the input
// step is OverlayInput::frame). The frame loop calls them in its order. Overlay thread only.

#include <vector>

#include "core/game_bridge.h"
#include "game/game_item_catalog.h"
#include "game/learned_items.h"
#include "overlay/overlay_shell.h"
#include "ui/overlay_state.h"

namespace kmap {

// Turns the game's finds into collected markers (catalog loaded and game_sync on).
void matchGameFinds(OverlayState& state, const GameItemCatalog& catalog, LearnedItems& learned,
                    DrainedFinds& finds);

// The markers that shall carry minimap blips now.
void chooseBlipTargets(OverlayState& state, const PlayerState& player,
                       std::vector<BlipTarget>& targets);

}  // namespace kmap
