#include "ui/cluster_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "i18n/format.h"
#include "model/clusters.h"
#include "model/view_geometry.h"
#include "ui/primitives.h"
#include "ui/hover_label.h"

namespace kmap {

namespace {

constexpr float kCullMargin = 24.0f;
constexpr int kRingSegments = 12;
constexpr uint32_t kOtherColour = 0x8A94A6;

const Category* categoryOf(const MarkerDatabase& database, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= database.categories.size()) {
        return nullptr;
    }
    return &database.categories[static_cast<size_t>(index)];
}

bool onScreen(const OverlayModel& state, float x, float y, float margin) {
    return x >= -margin && x <= state.viewWidth + margin && y >= -margin &&
           y <= state.viewHeight + margin;
}

// One member as a plain pin at (x, y) (or, for the pinned and hovered marker, only its hit: the
// pins layer draws those two last).
void plainPin(const OverlayModel& state, FrameOutput& out, MarkerRef ref, float x, float y,
              const PinStyle& style) {
    const Marker& marker =
        state.markers.databaseOf(ref.source).markers[static_cast<size_t>(ref.index)];
    const bool collected =
        !state.markers.progress.collected.empty() && state.markers.progress.isCollected(marker.key);
    out.pinHits.push_back(PinHit{static_cast<uint32_t>(ref.source), ref.index, x, y, collected});
    if (ref == state.hovered || ref == state.pinned) {
        return;
    }
    drawPin(out.drawList, state.atlasMask, ref.source, state.markers.categoryOf(ref), x, y,
            style.radius, collected, false, style.alpha);
    if (carriesNoteMark(state, marker)) {
        drawNoteMark(out.drawList, x, y, style.radius, style.alpha);
    }
}

// Which members of a cluster are drawn at their own places.
enum class Members { All, PinnedAndHovered, PinnedOnly };

void memberPin(const OverlayModel& state, FrameOutput& out, MarkerRef ref, const PinStyle& style) {
    const Marker& marker =
        state.markers.databaseOf(ref.source).markers[static_cast<size_t>(ref.index)];
    float x = 0.0f;
    float y = 0.0f;
    if (projectToView(state, marker.wx + state.settings.offset_wx,
                      marker.wy + state.settings.offset_wy, x, y) &&
        onScreen(state, x, y, kCullMargin)) {
        plainPin(state, out, ref, x, y, style);
    }
}

void memberPins(const OverlayModel& state, FrameOutput& out, int32_t index, const PinStyle& style,
                Members which) {
    const ClusterCache& cache = state.clusters;
    if (which == Members::All) {
        const PinCluster& cluster = cache.clusters[static_cast<size_t>(index)];
        for (uint32_t m = 0; m < cluster.memberCount; ++m) {
            memberPin(state, out, cache.members[cluster.firstMember + m], style);
        }
        return;
    }
    // Only the split-out markers, found through their cluster rather than by a walk over all.
    if (state.pinned.index >= 0 && cache.clusterOfMarker(state.pinned) == index) {
        memberPin(state, out, state.pinned, style);
    }
    if (which == Members::PinnedAndHovered && state.hovered.index >= 0 &&
        !(state.hovered == state.pinned) && cache.clusterOfMarker(state.hovered) == index) {
        memberPin(state, out, state.hovered, style);
    }
}

uint32_t shareColour(const OverlayModel& state, const ClusterShare& share) {
    const Category* category = categoryOf(state.markers.databaseOf(share.source), share.category);
    return category != nullptr ? category->color : kCyan;
}

// The ring's segment ends on the unit circle, from the top clockwise.
struct RingPoint {
    float x = 0.0f;
    float y = 0.0f;
};

const std::array<RingPoint, kRingSegments + 1>& ringPoints() {
    static const std::array<RingPoint, kRingSegments + 1> points = [] {
        std::array<RingPoint, kRingSegments + 1> made{};
        for (int i = 0; i <= kRingSegments; ++i) {
            const double angle =
                -std::numbers::pi / 2.0 + 2.0 * std::numbers::pi * i / kRingSegments;
            made[static_cast<size_t>(i)] =
                RingPoint{static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
        }
        return made;
    }();
    return points;
}

void appendNumber(std::u16string& out, int64_t value) {
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    for (int i = 0; i < length; ++i) {
        out.push_back(static_cast<char16_t>(digits[i]));
    }
}

// A cluster's icon of its dominant category and its count badge.
void drawCentre(const OverlayModel& state, FrameOutput& out, const PinCluster& cluster,
                int32_t count, float x, float y, const PinStyle& style) {
    DrawList& list = out.drawList;
    const float radius = clusterDiscRadius(style.radius);
    const float alpha = style.alpha;
    const ClusterShare& dominant = cluster.shares[0];
    const Category* category =
        categoryOf(state.markers.databaseOf(dominant.source), dominant.category);
    const unsigned atlasBit = dominant.source == kSourceMapGenie ? 2u : 1u;
    if ((state.atlasMask & atlasBit) != 0 && category != nullptr && category->iconRect[2] > 0 &&
        category->iconRect[3] > 0) {
        const float half = 0.8f * style.radius;
        const auto& icon = category->iconRect;
        list.bitmap(
            dominant.source == kSourceMapGenie ? 1 : 0,
            Rect{x - half, y - half, x + half, y + half},
            Rect{static_cast<float>(icon[0]), static_cast<float>(icon[1]),
                 static_cast<float>(icon[0] + icon[2]), static_cast<float>(icon[1] + icon[3])},
            alpha);
    } else {
        list.fillCircle(x, y, 0.7f * style.radius, colorOf(shareColour(state, dominant), alpha));
    }
    std::u16string& text = out.layerScratch.detail;
    text.clear();
    appendNumber(text, count);
    const float width = 8.0f + 7.0f * static_cast<float>(text.size());
    const Rect badge{x + radius * 0.55f, y - radius - 6.0f, x + radius * 0.55f + width,
                     y - radius + 10.0f};
    list.fillRoundedRect(badge, 8.0f, colorOf(kPink, alpha * 0.95f));
    list.text(text, badge, TextStyle::Button, colorOf(kWhite, alpha));
}

void drawDisc(const OverlayModel& state, FrameOutput& out, const PinCluster& cluster, int32_t count,
              float x, float y, const PinStyle& style) {
    DrawList& list = out.drawList;
    const float radius = clusterDiscRadius(style.radius);
    const float alpha = style.alpha;
    list.fillCircle(x, y, radius, colorOf(10, 14, 23, alpha * 0.90f));
    // A ring of one category is one circle.
    if (cluster.shareCount == 1 && cluster.otherCount == 0) {
        list.strokeCircle(x, y, radius, colorOf(shareColour(state, cluster.shares[0]), alpha),
                          3.2f);
        drawCentre(state, out, cluster, count, x, y, style);
        return;
    }
    // The ring: each of the four largest categories takes its share of the segments (at least
    // one), the rest of the markers the grey remainder.
    std::array<int, kClusterRingColours + 1> segments{};
    int used = 0;
    const auto total = static_cast<float>(cluster.memberCount);
    for (int32_t s = 0; s < cluster.shareCount; ++s) {
        const float share = static_cast<float>(cluster.shares[static_cast<size_t>(s)].count);
        segments[static_cast<size_t>(s)] =
            std::max(1, static_cast<int>(std::lround(share / total * kRingSegments)));
        used += segments[static_cast<size_t>(s)];
    }
    segments[kClusterRingColours] = cluster.otherCount > 0 ? std::max(1, kRingSegments - used) : 0;
    used += segments[kClusterRingColours];
    // Rounding may leave the ring a segment short or long: the largest share absorbs it.
    segments[0] = std::max(1, segments[0] + kRingSegments - used);
    const std::array<RingPoint, kRingSegments + 1>& ring = ringPoints();
    int at = 0;
    for (size_t s = 0; s < segments.size(); ++s) {
        const uint32_t colour =
            s < kClusterRingColours ? shareColour(state, cluster.shares[s]) : kOtherColour;
        for (int k = 0; k < segments[s] && at < kRingSegments; ++k, ++at) {
            const RingPoint& from = ring[static_cast<size_t>(at)];
            const RingPoint& to = ring[static_cast<size_t>(at) + 1];
            list.line(x + radius * from.x, y + radius * from.y, x + radius * to.x,
                      y + radius * to.y, colorOf(colour, alpha), 3.2f);
        }
    }
    drawCentre(state, out, cluster, count, x, y, style);
}

void drawFan(const OverlayModel& state, FrameOutput& out, const PinCluster& cluster, float x,
             float y, const PinStyle& style) {
    const ClusterCache& cache = state.clusters;
    std::vector<FanPin>& fan = out.clusterFan;
    fan.clear();
    for (uint32_t m = 0; m < cluster.memberCount; ++m) {
        const MarkerRef ref = cache.members[cluster.firstMember + m];
        if (!(ref == state.pinned)) {
            fan.push_back(FanPin{ref, 0.0f, 0.0f});
        }
    }
    const float ring = clusterFanRingRadius(style.radius, fan.size());
    DrawList& list = out.drawList;
    list.fillCircle(x, y, ring + style.radius + 5.0f, colorOf(10, 14, 23, style.alpha * 0.45f));
    const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(fan.size());
    for (size_t i = 0; i < fan.size(); ++i) {
        const float angle = -std::numbers::pi_v<float> / 2.0f + step * static_cast<float>(i);
        fan[i].x = x + ring * std::cos(angle);
        fan[i].y = y + ring * std::sin(angle);
        list.line(x, y, fan[i].x, fan[i].y, colorOf(kCyan, style.alpha * 0.45f), 1.0f);
    }
    list.fillCircle(x, y, 3.5f, colorOf(kCyan, style.alpha));
    for (const FanPin& pin : fan) {
        plainPin(state, out, pin.marker, pin.x, pin.y, style);
    }
}

void drawCountLabel(const OverlayModel& state, FrameOutput& out, const PinCluster& cluster,
                    int32_t count, float x, float y, const PinStyle& style) {
    std::u16string& text = out.layerScratch.line;
    formatWideInto(text, 200, state.strings.translate("cluster.markers_d"), count);
    for (int32_t s = 0; s < cluster.shareCount; ++s) {
        const ClusterShare& share = cluster.shares[static_cast<size_t>(s)];
        const Category* category =
            categoryOf(state.markers.databaseOf(share.source), share.category);
        text += u" · ";
        if (category != nullptr) {
            text += shownName(category->localName, category->displayName);
            text += u" ";
        }
        appendNumber(text, share.count);
    }
    if (cluster.otherCount > 0) {
        text += u" · +";
        appendNumber(text, cluster.otherCount);
    }
    queueHoverLabel(out, text, x, y, clusterDiscRadius(style.radius), kTextClip);
}

}  // namespace

void drawClusteredPins(const OverlayModel& state, FrameOutput& out, const PinStyle& style) {
    const MapView& view = state.mapView;
    const ClusterCache& cache = state.clusters;
    out.clusterHits.clear();
    out.clusterFan.clear();
    if (!view.open || view.viewportWidth <= 1.0f || view.viewportHeight <= 1.0f) {
        return;
    }
    const float disc = clusterDiscRadius(style.radius);
    int32_t labelled = -1;
    float fanX = 0.0f;
    float fanY = 0.0f;
    bool fanSeen = false;
    for (size_t c = 0; c < cache.clusters.size(); ++c) {
        const PinCluster& cluster = cache.clusters[c];
        const auto index = static_cast<int32_t>(c);
        if (cluster.memberCount == 1) {
            memberPins(state, out, index, style, Members::All);
            continue;
        }
        ClusterPlace place;
        if (!placeCluster(state, index, style.radius, place)) {
            continue;
        }
        const float x = place.x;
        const float y = place.y;
        const int32_t count = place.count;
        // The fanned cluster (decideClusterFan) is a fan whatever is hovered in it.
        if (cache.fanned == index) {
            fanX = x;
            fanY = y;
            fanSeen = true;
            memberPins(state, out, index, style, Members::PinnedOnly);
            continue;
        }
        if (count <= 1) {
            memberPins(state, out, index, style, Members::All);
            continue;
        }
        memberPins(state, out, index, style, Members::PinnedAndHovered);
        drawDisc(state, out, cluster, count, x, y, style);
        out.clusterHits.push_back(ClusterHit{index, x, y, disc, count});
        out.clusteredPins += static_cast<size_t>(count);
        if (place.pointed) {
            labelled = index;
        }
    }
    if (fanSeen) {
        drawFan(state, out, cache.clusters[static_cast<size_t>(cache.fanned)], fanX, fanY, style);
    }
    if (labelled >= 0) {
        const PinCluster& cluster = cache.clusters[static_cast<size_t>(labelled)];
        for (const ClusterHit& hit : out.clusterHits) {
            if (hit.cluster == labelled) {
                drawCountLabel(state, out, cluster, clusterHiddenCount(state, cache, labelled),
                               hit.x, hit.y, style);
            }
        }
    }
}

bool fannedPosition(const FrameOutput& frame, MarkerRef ref, float& x, float& y) {
    for (const FanPin& pin : frame.clusterFan) {
        if (pin.marker == ref) {
            x = pin.x;
            y = pin.y;
            return true;
        }
    }
    return false;
}

const ClusterHit* clusterAt(const FrameOutput& frame, float x, float y) {
    for (auto hit = frame.clusterHits.rbegin(); hit != frame.clusterHits.rend(); ++hit) {
        if (std::hypot(x - hit->x, y - hit->y) <= hit->radius) {
            return &*hit;
        }
    }
    return nullptr;
}

}  // namespace kmap
