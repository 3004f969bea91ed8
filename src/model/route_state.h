#pragma once
// What the route keeps in the model (model/route.h plans it): whether it is on, its stops in
// visiting order, where it was planned, and the planning's scratch. Overlay thread only.

#include <cstdint>
#include <vector>

#include "data/marker_database.h"

namespace kmap {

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

}  // namespace kmap
