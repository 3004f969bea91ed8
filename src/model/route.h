#pragma once
// The route: from the player through the nearest uncollected markers of the shown categories,
// ordered by nearest neighbour and then shortened by 2-opt (the start stays at the player). It
// is planned when the player turns it on, planned again from the same place when a stop is
// collected or hidden (so the stop drops out and the next nearest one joins), and planned anew
// from where the player stands once they have moved 50 m from where it was planned. On the open
// map it is a line with numbered stops and its total length; with the map closed it is the
// first row of the nearby HUD (drawn by ui/route_layer.cpp and ui/hud_layer.cpp). Overlay
// thread only.

#include <cstdint>
#include <vector>

#include "core/bridge_values.h"
#include "model/overlay_model.h"
#include "model/route_state.h"

namespace kmap {

// The visiting order of `points` from (startX, startY): nearest neighbour (ties to the lower
// index), then, when `improve`, 2-opt moves until none shortens the open path. `order` is
// replaced by indices into `points`.
void orderRoute(double startX, double startY, const std::vector<RoutePoint>& points,
                std::vector<int32_t>& order, bool improve = true);
// The length of the open path from the start through the points in `order`.
double routeLength(double startX, double startY, const std::vector<RoutePoint>& points,
                   const std::vector<int32_t>& order);

// Whether a marker may be a stop: its source is shown, its category visible (a marker without
// one passes), it lies in the place the place filter shows (when on) and it is not collected.
bool routeStopAllowed(const OverlayModel& state, MarkerRef ref);

// Plans the route from (x, y) over the route_stops nearest allowed markers.
void planRoute(OverlayModel& state, double x, double y);

// Once per frame while the route is on: plans it when it has no plan, when a stop is no longer
// allowed or route_stops changed (from the same place), or when the player is 50 m or more
// from where it was planned (from the player). Nothing while the player is not valid.
void updateRoute(OverlayModel& state, const PlayerState& player);

// Where a stop lies: the marker's offset-corrected world position ((0, 0) for no marker).
RoutePoint routeStopPosition(const OverlayModel& state, MarkerRef ref);

// The route's total length from the player (or, when not valid, from where it was planned).
double routeTotalLength(const OverlayModel& state, const PlayerState& player);

// One of eight arrows (north up) for the direction from one world point to another.
char16_t compassArrow(double fromX, double fromY, double toX, double toY);

}  // namespace kmap
