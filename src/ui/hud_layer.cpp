#include "ui/hud_layer.h"

#include <algorithm>
#include <cmath>

#include "model/route.h"
#include "model/view_geometry.h"
#include "ui/primitives.h"
#include "i18n/format.h"
#include "ui/layers.h"

namespace kmap {

namespace {

constexpr size_t kCandidateReserve = 64;
constexpr size_t kShownRows = 3;
constexpr double kSquaredRadiusWithMargin = kNearbyRadius * kNearbyRadius * (1.0 + 1e-9);

void drawRow(const OverlayModel& state, FrameOutput& out, const NearbyCandidate& candidate,
             float left, float right, float top) {
    const MarkerRef ref{static_cast<int32_t>(candidate.source), candidate.index};
    const Marker* marker = state.markers.marker(ref);
    if (marker == nullptr) {
        return;
    }
    DrawList& list = out.drawList;
    drawPin(list, state.atlasMask, ref.source, state.markers.categoryOf(ref), left + 20.0f,
            top + 13.0f, 8.0f, false, false, 0.95f);
    list.text(shownName(marker->localTitle, marker->displayTitle),
              Rect{left + 34.0f, top, right - 60.0f, top + 26.0f}, TextStyle::Small,
              colorOf(237, 245, 255, 0.95f));
    std::u16string& distance = out.layerScratch.detail;
    formatDistance(candidate.distance, distance);
    list.text(distance, Rect{right - 58.0f, top, right - 6.0f, top + 26.0f}, TextStyle::Button,
              colorOf(kTeal, 0.95f));
}

// The route's next stop: its number, title, distance and direction from the player.
void drawRouteRow(const OverlayModel& state, FrameOutput& out, const PlayerState& player,
                  float left, float right, float top) {
    const RouteState& route = state.route;
    const MarkerRef ref = route.stops.front();
    const Marker* marker = state.markers.marker(ref);
    if (marker == nullptr) {
        return;
    }
    DrawList& list = out.drawList;
    list.fillRoundedRect(Rect{left + 6.0f, top + 1.0f, right - 6.0f, top + 25.0f}, 5.0f,
                         colorOf(0xFFB020, 0.18f));
    drawPin(list, state.atlasMask, ref.source, state.markers.categoryOf(ref), left + 20.0f,
            top + 13.0f, 8.0f, false, true, 0.95f);
    std::u16string& line = out.layerScratch.line;
    formatWideInto(line, 160, state.strings.translate("route.next_zu_zu_ls"), size_t{1},
                   route.stops.size(), shownName(marker->localTitle, marker->displayTitle));
    list.text(line, Rect{left + 34.0f, top, right - 78.0f, top + 26.0f}, TextStyle::Small,
              colorOf(255, 214, 140, 0.98f), kTextClip);
    const double wx = marker->wx + state.settings.offset_wx;
    const double wy = marker->wy + state.settings.offset_wy;
    std::u16string& distance = out.layerScratch.detail;
    formatDistance(std::hypot(wx - player.x, wy - player.y), distance);
    distance += u' ';
    distance += compassArrow(player.x, player.y, wx, wy);
    list.text(distance, Rect{right - 78.0f, top, right - 6.0f, top + 26.0f}, TextStyle::Button,
              colorOf(0xFFB020, 0.98f));
}

}  // namespace

void collectNearby(const MarkerDatabase& database, const KeySet& collected, double offsetX,
                   double offsetY, const PlayerState& player, std::vector<NearbyCandidate>& out) {
    if (!database.loaded) {
        return;
    }
    const bool anyCollected = !collected.empty();
    for (size_t i = 0; i < database.markers.size(); ++i) {
        const Marker& marker = database.markers[i];
        if (marker.categoryIndex >= 0 &&
            static_cast<size_t>(marker.categoryIndex) < database.categories.size() &&
            !database.categories[static_cast<size_t>(marker.categoryIndex)].visible) {
            continue;
        }
        const double dx = offsetX + marker.wx - player.x;
        const double dy = offsetY + marker.wy - player.y;
        // The squared distance, with a margin far above its rounding error, turns most markers
        // away before the costlier hypot decides at the exact radius.
        if (!(dx * dx + dy * dy <= kSquaredRadiusWithMargin)) {
            continue;
        }
        const double distance = std::hypot(dx, dy);
        if (!(distance <= kNearbyRadius)) {
            continue;
        }
        // The key lookup is the costly test, so it runs only for the few markers in range.
        if (anyCollected && collected.count(marker.key) != 0) {
            continue;
        }
        out.push_back(NearbyCandidate{static_cast<uint32_t>(database.source),
                                      static_cast<int32_t>(i), distance});
    }
}

void drawNearbyHud(const OverlayModel& state, FrameOutput& out, const PlayerState& player) {
    std::vector<NearbyCandidate>& candidates = out.layerScratch.nearby;
    candidates.clear();
    if (candidates.capacity() < kCandidateReserve) {
        candidates.reserve(kCandidateReserve);
    }
    const Settings& settings = state.settings;
    const KeySet& collected = state.markers.progress.collected;
    // The frame calls this layer for the route alone when the nearby HUD is off.
    const bool nearbyRows = settings.show_nearby_hud || !state.route.active;
    if (nearbyRows) {
        if (settings.source == DataSource::Gamersky || settings.source == DataSource::Both) {
            collectNearby(state.markers.databaseOf(kSourceGamersky), collected, settings.offset_wx,
                          settings.offset_wy, player, candidates);
        }
        if (settings.source == DataSource::MapGenie || settings.source == DataSource::Both) {
            collectNearby(state.markers.databaseOf(kSourceMapGenie), collected, settings.offset_wx,
                          settings.offset_wy, player, candidates);
        }
    }
    const bool routeRow = state.route.active && !state.route.stops.empty();
    if (routeRow) {
        // The route's row names its next stop already.
        const MarkerRef next = state.route.stops.front();
        std::erase_if(candidates, [next](const NearbyCandidate& candidate) {
            return static_cast<int32_t>(candidate.source) == next.source &&
                   candidate.index == next.index;
        });
    }
    if (candidates.empty() && !routeRow) {
        return;
    }
    // Only the nearest rows are drawn; the order among equal distances is free.
    const size_t rows = std::min(candidates.size(), kShownRows);
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(rows),
                      candidates.end(), [](const NearbyCandidate& a, const NearbyCandidate& b) {
                          return a.distance < b.distance;
                      });
    const float left = state.viewWidth - 290.0f;
    const float right = state.viewWidth - 20.0f;
    const size_t drawnRows = rows + (routeRow ? 1 : 0);
    const Rect panel{left, 20.0f, right, 56.0f + 28.0f * static_cast<float>(drawnRows)};
    out.nearbyHudRect = panel;
    DrawList& list = out.drawList;
    list.fillRoundedRect(panel, 9.0f, colorOf(11, 16, 28, 0.80f));
    list.strokeRoundedRect(panel, 9.0f, colorOf(kCyan, 0.60f), 1.1f);
    list.text(state.strings.translate(nearbyRows ? "ui.nearby_collectibles" : "route.title"),
              Rect{left + 12.0f, 24.0f, right - 12.0f, 44.0f}, TextStyle::Small,
              colorOf(kCyan, 0.95f));
    float top = 48.0f;
    if (routeRow) {
        drawRouteRow(state, out, player, left, right, top);
        top += 28.0f;
    }
    for (size_t u = 0; u < rows; ++u) {
        drawRow(state, out, candidates[u], left, right, top + 28.0f * static_cast<float>(u));
    }
}

}  // namespace kmap
