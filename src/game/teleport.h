#pragma once
// Sending the player (or the vehicle the player rides) to a marker's x and y. The target has no
// height, so the entity is frozen and parked at 45 m, the area is requested, the ground is
// searched for one script frame at a time with a fixed ladder of probe heights, and the entity
// is set down 1.2 m above the ground found (or left at 45 m) and unfrozen again.
//
// Script thread only; runs to its end inside the tick that took the request (at most about
// 2.2 s). Shows exactly one notification per request.

#include <string>
#include <string_view>

#include "core/game_bridge.h"

namespace kmap {

// Runs the request. `bridge.quit` ends the ground search at once; the entity is still set down
// and unfrozen.
void teleport(const TeleportRequest& request, GameBridge& bridge);

// The done message: `doneText` (one %s, then three real conversions such as %.0f) formatted
// with the title, x, y and height by the typed text formatter, so a conversion that does not
// fit its argument is written as it stands and nothing else is read. A message without
// characters is the title alone.
std::string formatTeleportDone(std::string_view doneText, const std::string& title, double x,
                               double y, double z);

}  // namespace kmap
