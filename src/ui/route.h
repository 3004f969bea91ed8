#pragma once
// The route: from the player through the nearest uncollected markers of the shown categories,
// ordered by nearest neighbour and then shortened by 2-opt (the start stays at the player). It
// is planned when the player turns it on, planned again from the same place when a stop is
// collected or hidden (so the stop drops out and the next nearest one joins), and planned anew
// from where the player stands once they have moved 50 m from where it was planned. On the open
// map it is a line with numbered stops and its total length; with the map closed it is the
// first row of the nearby HUD. Overlay thread only.

#include <cstdint>
#include <vector>

#include "core/bridge_values.h"
#include "data/marker_database.h"

namespace kmap {

struct OverlayState;

inline constexpr double kRouteReplanDistance = 50.0;  // metres from where it was planned

struct RoutePoint {
    double x = 0.0;  // offset-corrected world metres
    double y = 0.0;
};

struct RouteCandidate {
    MarkerRef marker;
    double distance2 = 0.0;  // squared metres from the planning place
};

struct RouteState {
    bool active = false;
    bool planned = false;
    double originX = 0.0;  // where it was planned
    double originY = 0.0;
    int32_t plannedStops = 0;      // route_stops when it was planned
    std::vector<MarkerRef> stops;  // in visiting order
    uint64_t plans = 0;            // how often it was planned

    // Scratch of the planning.
    std::vector<RouteCandidate> candidates;
    std::vector<RoutePoint> points;
    std::vector<int32_t> order;
};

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
bool routeStopAllowed(const OverlayState& state, MarkerRef ref);

// Plans the route from (x, y) over the route_stops nearest allowed markers.
void planRoute(OverlayState& state, double x, double y);

// Once per frame while the route is on: plans it when it has no plan, when a stop is no longer
// allowed or route_stops changed (from the same place), or when the player is 50 m or more
// from where it was planned (from the player). Nothing while the player is not valid.
void updateRoute(OverlayState& state, const PlayerState& player);

// The route's total length from the player (or, when not valid, from where it was planned).
double routeTotalLength(const OverlayState& state, const PlayerState& player);

// One of eight arrows (north up) for the direction from one world point to another.
char16_t compassArrow(double fromX, double fromY, double toX, double toY);

// The route on the open map: lines, numbered stops and a label with its length.
void drawRouteLayer(OverlayState& state, const PlayerState& player);

}  // namespace kmap
