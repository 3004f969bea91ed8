#include "model/route.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kmap {

namespace {

constexpr int kMaxTwoOptPasses = 64;

double distanceBetween(const RoutePoint& a, const RoutePoint& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool showsSource(DataSource shown, int32_t source) {
    if (source == kSourceMapGenie) {
        return shown == DataSource::MapGenie || shown == DataSource::Both;
    }
    return shown == DataSource::Gamersky || shown == DataSource::Both;
}

bool visibleCategory(const MarkerDatabase& database, const Marker& marker) {
    return marker.categoryIndex < 0 ||
           static_cast<size_t>(marker.categoryIndex) >= database.categories.size() ||
           database.categories[static_cast<size_t>(marker.categoryIndex)].visible;
}

// The `count` nearest allowed markers to (x, y), nearest first. The collected test is the
// costly one, so it runs only over the nearest candidates, widening them until enough pass.
void nearestStops(OverlayModel& state, double x, double y, int32_t count) {
    RouteState& route = state.route;
    std::vector<RouteCandidate>& candidates = route.candidates;
    candidates.clear();
    const Settings& settings = state.settings;
    for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
        const MarkerDatabase& database = state.markers.databaseOf(source);
        if (!database.loaded || !showsSource(settings.source, source)) {
            continue;
        }
        for (size_t i = 0; i < database.markers.size(); ++i) {
            const Marker& marker = database.markers[i];
            if (!visibleCategory(database, marker) || !state.places.filter.passes(source, marker)) {
                continue;
            }
            const double dx = marker.wx + settings.offset_wx - x;
            const double dy = marker.wy + settings.offset_wy - y;
            candidates.push_back(
                RouteCandidate{MarkerRef{source, static_cast<int32_t>(i)}, dx * dx + dy * dy});
        }
    }
    route.stops.clear();
    const auto nearer = [](const RouteCandidate& a, const RouteCandidate& b) {
        return a.distance2 < b.distance2 ||
               (a.distance2 == b.distance2 &&
                (a.marker.source < b.marker.source ||
                 (a.marker.source == b.marker.source && a.marker.index < b.marker.index)));
    };
    const KeySet& collected = state.markers.progress.collected;
    size_t looked = 0;
    size_t window = std::min(candidates.size(), static_cast<size_t>(count) * 2 + 8);
    while (looked < candidates.size()) {
        const auto first = candidates.begin() + static_cast<std::ptrdiff_t>(looked);
        const auto last = candidates.begin() + static_cast<std::ptrdiff_t>(window);
        std::nth_element(first, last - 1, candidates.end(), nearer);
        std::sort(first, last, nearer);
        for (; looked < window; ++looked) {
            const MarkerRef ref = candidates[looked].marker;
            const Marker& marker =
                state.markers.databaseOf(ref.source).markers[static_cast<size_t>(ref.index)];
            if (collected.empty() || collected.count(marker.key) == 0) {
                route.stops.push_back(ref);
                if (route.stops.size() >= static_cast<size_t>(count)) {
                    return;
                }
            }
        }
        window = std::min(candidates.size(), window * 4);
    }
}

}  // namespace

RoutePoint routeStopPosition(const OverlayModel& state, MarkerRef ref) {
    const Marker* marker = state.markers.marker(ref);
    if (marker == nullptr) {
        return RoutePoint{};
    }
    return RoutePoint{marker->wx + state.settings.offset_wx, marker->wy + state.settings.offset_wy};
}

void orderRoute(double startX, double startY, const std::vector<RoutePoint>& points,
                std::vector<int32_t>& order, bool improve) {
    const size_t n = points.size();
    order.clear();
    std::vector<bool> used(n, false);
    RoutePoint at{startX, startY};
    for (size_t step = 0; step < n; ++step) {
        size_t best = n;
        double bestDistance = 0.0;
        for (size_t i = 0; i < n; ++i) {
            if (used[i]) {
                continue;
            }
            const double d = distanceBetween(at, points[i]);
            if (best == n || d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        used[best] = true;
        order.push_back(static_cast<int32_t>(best));
        at = points[best];
    }
    if (!improve || n < 2) {
        return;
    }
    const RoutePoint start{startX, startY};
    const auto point = [&](size_t position) -> const RoutePoint& {
        return points[static_cast<size_t>(order[position])];
    };
    // An open path from a fixed start: reversing positions i..j swaps the edges (i-1, i) and
    // (j, j+1) for (i-1, j) and (i, j+1); the last stop has no edge after it.
    for (int pass = 0; pass < kMaxTwoOptPasses; ++pass) {
        bool improved = false;
        for (size_t i = 0; i + 1 < n; ++i) {
            const RoutePoint& before = i == 0 ? start : point(i - 1);
            for (size_t j = i + 1; j < n; ++j) {
                double delta =
                    distanceBetween(before, point(j)) - distanceBetween(before, point(i));
                if (j + 1 < n) {
                    delta += distanceBetween(point(i), point(j + 1)) -
                             distanceBetween(point(j), point(j + 1));
                }
                if (delta < -1e-9) {
                    std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                                 order.begin() + static_cast<std::ptrdiff_t>(j) + 1);
                    improved = true;
                }
            }
        }
        if (!improved) {
            break;
        }
    }
}

double routeLength(double startX, double startY, const std::vector<RoutePoint>& points,
                   const std::vector<int32_t>& order) {
    double length = 0.0;
    RoutePoint at{startX, startY};
    for (const int32_t index : order) {
        length += distanceBetween(at, points[static_cast<size_t>(index)]);
        at = points[static_cast<size_t>(index)];
    }
    return length;
}

bool routeStopAllowed(const OverlayModel& state, MarkerRef ref) {
    const Marker* marker = state.markers.marker(ref);
    if (marker == nullptr || !showsSource(state.settings.source, ref.source)) {
        return false;
    }
    const MarkerDatabase& database = state.markers.databaseOf(ref.source);
    return database.loaded && visibleCategory(database, *marker) &&
           state.places.filter.passes(ref.source, *marker) &&
           !state.markers.progress.isCollected(marker->key);
}

void planRoute(OverlayModel& state, double x, double y) {
    RouteState& route = state.route;
    const int32_t count = std::clamp(state.settings.route_stops, 2, 25);
    nearestStops(state, x, y, count);
    route.points.clear();
    for (const MarkerRef ref : route.stops) {
        route.points.push_back(routeStopPosition(state, ref));
    }
    orderRoute(x, y, route.points, route.order);
    std::vector<MarkerRef> ordered;
    ordered.reserve(route.order.size());
    for (const int32_t index : route.order) {
        ordered.push_back(route.stops[static_cast<size_t>(index)]);
    }
    route.stops.swap(ordered);
    route.originX = x;
    route.originY = y;
    route.plannedStops = state.settings.route_stops;
    route.planned = true;
    ++route.plans;
}

void updateRoute(OverlayModel& state, const PlayerState& player) {
    RouteState& route = state.route;
    if (!route.active || !player.valid) {
        return;
    }
    if (!route.planned ||
        std::hypot(player.x - route.originX, player.y - route.originY) >= kRouteReplanDistance) {
        planRoute(state, player.x, player.y);
        return;
    }
    bool stale = route.plannedStops != state.settings.route_stops;
    for (const MarkerRef ref : route.stops) {
        stale = stale || !routeStopAllowed(state, ref);
    }
    if (stale) {
        planRoute(state, route.originX, route.originY);
    }
}

double routeTotalLength(const OverlayModel& state, const PlayerState& player) {
    const RouteState& route = state.route;
    RoutePoint at =
        player.valid ? RoutePoint{player.x, player.y} : RoutePoint{route.originX, route.originY};
    double length = 0.0;
    for (const MarkerRef ref : route.stops) {
        const RoutePoint next = routeStopPosition(state, ref);
        length += distanceBetween(at, next);
        at = next;
    }
    return length;
}

char16_t compassArrow(double fromX, double fromY, double toX, double toY) {
    static constexpr char16_t kArrows[] = {u'↑', u'↗', u'→', u'↘', u'↓', u'↙', u'←', u'↖'};
    // Bearing clockwise from north (+y), in eighths of a turn.
    const double bearing = std::atan2(toX - fromX, toY - fromY);
    const auto eighth = static_cast<int>(std::lround(bearing / (std::numbers::pi / 4.0))) % 8;
    return kArrows[(eighth + 8) % 8];
}

}  // namespace kmap
