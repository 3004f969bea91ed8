#pragma once
// What start-up has to tell the player, told where the player looks: on the open map.
// Overlay thread only.

#include "model/overlay_model.h"

namespace kmap {

// How long the restored-progress toast stays, in seconds: longer than a command's toast, as it
// tells of something the player did not ask for.
inline constexpr double kRestoredProgressToastSeconds = 6.0;

// While the map is open and restoredProgressDay is set: shows the toast "progress.restored"
// with that day and clears it, so it is told once. Otherwise does nothing.
void tellRestoredProgress(OverlayModel& state);

}  // namespace kmap
