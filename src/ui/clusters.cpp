#include "ui/clusters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "i18n/format.h"
#include "ui/frame.h"
#include "ui/pins_layer.h"

namespace kmap {

namespace {

constexpr float kCullMargin = 24.0f;
constexpr int kRingSegments = 12;
constexpr uint32_t kEmptyCell = 0xFFFFFFFFu;
constexpr uint32_t kOtherColour = 0x8A94A6;

bool showsSource(DataSource shown, int32_t source) {
    if (source == kSourceMapGenie) {
        return shown == DataSource::MapGenie || shown == DataSource::Both;
    }
    return shown == DataSource::Gamersky || shown == DataSource::Both;
}

const Category* categoryOf(const MarkerDatabase& database, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= database.categories.size()) {
        return nullptr;
    }
    return &database.categories[static_cast<size_t>(index)];
}

// Whether a marker is in the shown set, by the same tests as the plain pins layer.
bool shown(const OverlayState& state, const MarkerDatabase& database, const Marker& marker,
           bool testCollected) {
    const Category* category = categoryOf(database, marker.categoryIndex);
    if (category != nullptr && !category->visible) {
        return false;
    }
    if (!state.places.filter.passes(database.source, marker)) {
        return false;
    }
    return !(testCollected && state.markers.progress.isCollected(marker.key));
}

uint64_t mix(uint64_t hash, uint64_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash;
}

uint64_t cellHash(uint64_t key) {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    return key;
}

uint64_t cellKeyOf(double wx, double wy, double cell) {
    const auto ix = static_cast<int64_t>(std::floor(wx / cell));
    const auto iy = static_cast<int64_t>(std::floor(wy / cell));
    return (static_cast<uint64_t>(ix) << 32) ^ (static_cast<uint64_t>(iy) & 0xFFFFFFFFull);
}

void rebin(OverlayState& state, ClusterCache& cache) {
    const Settings& settings = state.settings;
    const double cell = clusterCellMetres(cache.level);
    const bool testCollected = settings.hide_collected && !state.markers.progress.collected.empty();
    size_t total = 0;
    for (const MarkerDatabase& database : state.markers.databases) {
        total += database.markers.size();
    }
    size_t capacity = 16;
    while (capacity < total * 2) {
        capacity *= 2;
    }
    cache.cellKeys.assign(capacity, 0);
    cache.cellSlots.assign(capacity, static_cast<int32_t>(kEmptyCell));
    cache.clusters.clear();
    cache.members.clear();
    cache.memberCells.clear();
    for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
        std::vector<int32_t>& clusterOf = cache.clusterOf[source == kSourceMapGenie];
        const MarkerDatabase& database = state.markers.databaseOf(source);
        clusterOf.assign(database.markers.size(), -1);
        if (!database.loaded || !showsSource(settings.source, source)) {
            continue;
        }
        for (size_t i = 0; i < database.markers.size(); ++i) {
            const Marker& marker = database.markers[i];
            if (!shown(state, database, marker, testCollected)) {
                continue;
            }
            const double wx = marker.wx + settings.offset_wx;
            const double wy = marker.wy + settings.offset_wy;
            const uint64_t key = cellKeyOf(wx, wy, cell);
            size_t slot = cellHash(key) & (capacity - 1);
            while (cache.cellSlots[slot] != static_cast<int32_t>(kEmptyCell) &&
                   cache.cellKeys[slot] != key) {
                slot = (slot + 1) & (capacity - 1);
            }
            if (cache.cellSlots[slot] == static_cast<int32_t>(kEmptyCell)) {
                cache.cellKeys[slot] = key;
                cache.cellSlots[slot] = static_cast<int32_t>(cache.clusters.size());
                cache.clusters.emplace_back();
            }
            const auto index = static_cast<uint32_t>(cache.cellSlots[slot]);
            PinCluster& cluster = cache.clusters[index];
            cluster.wx += wx;
            cluster.wy += wy;
            ++cluster.memberCount;
            cache.members.push_back(MarkerRef{source, static_cast<int32_t>(i)});
            cache.memberCells.push_back(index);
        }
    }
    // Members are placed cluster by cluster (a counting sort), keeping the stored order within.
    uint32_t next = 0;
    for (PinCluster& cluster : cache.clusters) {
        cluster.firstMember = next;
        next += cluster.memberCount;
        cluster.wx /= static_cast<double>(cluster.memberCount);
        cluster.wy /= static_cast<double>(cluster.memberCount);
    }
    std::vector<MarkerRef> placed(cache.members.size());
    std::vector<uint32_t> fill(cache.clusters.size(), 0);
    for (size_t m = 0; m < cache.members.size(); ++m) {
        const uint32_t index = cache.memberCells[m];
        PinCluster& cluster = cache.clusters[index];
        placed[cluster.firstMember + fill[index]++] = cache.members[m];
        cache.clusterOf[cache.members[m].source == kSourceMapGenie]
                       [static_cast<size_t>(cache.members[m].index)] = static_cast<int32_t>(index);
    }
    cache.members.swap(placed);
    // The ring's shares: the four largest categories, ties by first appearance.
    std::vector<ClusterShare> shares;
    for (PinCluster& cluster : cache.clusters) {
        if (cluster.memberCount < 2) {
            continue;
        }
        shares.clear();
        for (uint32_t m = 0; m < cluster.memberCount; ++m) {
            const MarkerRef ref = cache.members[cluster.firstMember + m];
            const int32_t category = state.markers.databaseOf(ref.source)
                                         .markers[static_cast<size_t>(ref.index)]
                                         .categoryIndex;
            auto found = std::find_if(shares.begin(), shares.end(), [&](const ClusterShare& s) {
                return s.source == ref.source && s.category == category;
            });
            if (found == shares.end()) {
                shares.push_back(ClusterShare{ref.source, category, 1});
            } else {
                ++found->count;
            }
        }
        std::stable_sort(
            shares.begin(), shares.end(),
            [](const ClusterShare& a, const ClusterShare& b) { return a.count > b.count; });
        cluster.shareCount = static_cast<int32_t>(std::min(shares.size(), kClusterRingColours));
        for (int32_t s = 0; s < cluster.shareCount; ++s) {
            cluster.shares[static_cast<size_t>(s)] = shares[static_cast<size_t>(s)];
        }
        for (size_t s = kClusterRingColours; s < shares.size(); ++s) {
            cluster.otherCount += shares[s].count;
        }
    }
    cache.valid = true;
    cache.fanned = -1;
    ++cache.recomputations;
}

float fanRingRadius(float pinRadius, size_t pins) {
    const float spaced =
        static_cast<float>(pins) * (2.0f * pinRadius + 7.0f) / (2.0f * std::numbers::pi_v<float>);
    return std::max(2.6f * pinRadius + 6.0f, spaced);
}

float discRadius(float pinRadius) {
    return pinRadius + 6.0f;
}

// The members the cluster draws inside its disc: all but the pinned and the hovered marker.
int32_t hiddenCount(const OverlayState& state, const ClusterCache& cache, int32_t index) {
    const PinCluster& cluster = cache.clusters[static_cast<size_t>(index)];
    int32_t count = static_cast<int32_t>(cluster.memberCount);
    if (state.pinned.index >= 0 && cache.clusterOfMarker(state.pinned) == index) {
        --count;
    }
    if (state.hovered.index >= 0 && !(state.hovered == state.pinned) &&
        cache.clusterOfMarker(state.hovered) == index) {
        --count;
    }
    return count;
}

bool onScreen(const OverlayState& state, float x, float y, float margin) {
    return x >= -margin && x <= state.viewWidth + margin && y >= -margin &&
           y <= state.viewHeight + margin;
}

// One member as a plain pin at (x, y) (or, for the pinned and hovered marker, only its hit: the
// pins layer draws those two last).
void plainPin(OverlayState& state, MarkerRef ref, float x, float y, const PinStyle& style) {
    const Marker& marker =
        state.markers.databaseOf(ref.source).markers[static_cast<size_t>(ref.index)];
    const bool collected =
        !state.markers.progress.collected.empty() && state.markers.progress.isCollected(marker.key);
    state.pinHits.push_back(PinHit{static_cast<uint32_t>(ref.source), ref.index, x, y, collected});
    if (ref == state.hovered || ref == state.pinned) {
        return;
    }
    drawPin(state.drawList, state.atlasMask, ref.source, state.markers.categoryOf(ref), x, y,
            style.radius, collected, false, style.alpha);
    if (carriesNoteMark(state, marker)) {
        drawNoteMark(state.drawList, x, y, style.radius, style.alpha);
    }
}

// Which members of a cluster are drawn at their own places.
enum class Members { All, PinnedAndHovered, PinnedOnly };

void memberPin(OverlayState& state, MarkerRef ref, const PinStyle& style) {
    const Marker& marker =
        state.markers.databaseOf(ref.source).markers[static_cast<size_t>(ref.index)];
    float x = 0.0f;
    float y = 0.0f;
    if (projectToView(state, marker.wx + state.settings.offset_wx,
                      marker.wy + state.settings.offset_wy, x, y) &&
        onScreen(state, x, y, kCullMargin)) {
        plainPin(state, ref, x, y, style);
    }
}

void memberPins(OverlayState& state, int32_t index, const PinStyle& style, Members which) {
    const ClusterCache& cache = state.clusters;
    if (which == Members::All) {
        const PinCluster& cluster = cache.clusters[static_cast<size_t>(index)];
        for (uint32_t m = 0; m < cluster.memberCount; ++m) {
            memberPin(state, cache.members[cluster.firstMember + m], style);
        }
        return;
    }
    // Only the split-out markers, found through their cluster rather than by a walk over all.
    if (state.pinned.index >= 0 && cache.clusterOfMarker(state.pinned) == index) {
        memberPin(state, state.pinned, style);
    }
    if (which == Members::PinnedAndHovered && state.hovered.index >= 0 &&
        !(state.hovered == state.pinned) && cache.clusterOfMarker(state.hovered) == index) {
        memberPin(state, state.hovered, style);
    }
}

uint32_t shareColour(const OverlayState& state, const ClusterShare& share) {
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
void drawCentre(OverlayState& state, const PinCluster& cluster, int32_t count, float x, float y,
                const PinStyle& style) {
    DrawList& list = state.drawList;
    const float radius = discRadius(style.radius);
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
    std::u16string& text = state.layerScratch.detail;
    text.clear();
    appendNumber(text, count);
    const float width = 8.0f + 7.0f * static_cast<float>(text.size());
    const Rect badge{x + radius * 0.55f, y - radius - 6.0f, x + radius * 0.55f + width,
                     y - radius + 10.0f};
    list.fillRoundedRect(badge, 8.0f, colorOf(kPink, alpha * 0.95f));
    list.text(text, badge, TextStyle::Button, colorOf(kWhite, alpha));
}

void drawDisc(OverlayState& state, const PinCluster& cluster, int32_t count, float x, float y,
              const PinStyle& style) {
    DrawList& list = state.drawList;
    const float radius = discRadius(style.radius);
    const float alpha = style.alpha;
    list.fillCircle(x, y, radius, colorOf(10, 14, 23, alpha * 0.90f));
    // A ring of one category is one circle.
    if (cluster.shareCount == 1 && cluster.otherCount == 0) {
        list.strokeCircle(x, y, radius, colorOf(shareColour(state, cluster.shares[0]), alpha),
                          3.2f);
        drawCentre(state, cluster, count, x, y, style);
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
    drawCentre(state, cluster, count, x, y, style);
}

void drawFan(OverlayState& state, const PinCluster& cluster, float x, float y,
             const PinStyle& style) {
    ClusterCache& cache = state.clusters;
    cache.fan.clear();
    for (uint32_t m = 0; m < cluster.memberCount; ++m) {
        const MarkerRef ref = cache.members[cluster.firstMember + m];
        if (!(ref == state.pinned)) {
            cache.fan.push_back(ClusterCache::FanPin{ref, 0.0f, 0.0f});
        }
    }
    const float ring = fanRingRadius(style.radius, cache.fan.size());
    DrawList& list = state.drawList;
    list.fillCircle(x, y, ring + style.radius + 5.0f, colorOf(10, 14, 23, style.alpha * 0.45f));
    const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(cache.fan.size());
    for (size_t i = 0; i < cache.fan.size(); ++i) {
        const float angle = -std::numbers::pi_v<float> / 2.0f + step * static_cast<float>(i);
        cache.fan[i].x = x + ring * std::cos(angle);
        cache.fan[i].y = y + ring * std::sin(angle);
        list.line(x, y, cache.fan[i].x, cache.fan[i].y, colorOf(kCyan, style.alpha * 0.45f), 1.0f);
    }
    list.fillCircle(x, y, 3.5f, colorOf(kCyan, style.alpha));
    for (const ClusterCache::FanPin& pin : cache.fan) {
        plainPin(state, pin.marker, pin.x, pin.y, style);
    }
}

void drawCountLabel(OverlayState& state, const PinCluster& cluster, int32_t count, float x, float y,
                    const PinStyle& style) {
    std::u16string& text = state.layerScratch.line;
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
    queueHoverLabel(state, text, x, y, discRadius(style.radius), kTextClip);
}

}  // namespace

int32_t clusterGridLevel(double wantedCellMetres, int32_t heldLevel, bool haveHeld) {
    const double wanted = std::log2(std::max(wantedCellMetres, 1e-3)) * 4.0;
    if (haveHeld && std::fabs(wanted - static_cast<double>(heldLevel)) < 0.75) {
        return heldLevel;
    }
    return static_cast<int32_t>(std::lround(wanted));
}

double clusterCellMetres(int32_t level) {
    return std::exp2(static_cast<double>(level) / 4.0);
}

int32_t ClusterCache::clusterOfMarker(MarkerRef ref) const {
    const std::vector<int32_t>& of = clusterOf[ref.source == kSourceMapGenie];
    if (!valid || ref.index < 0 || static_cast<size_t>(ref.index) >= of.size()) {
        return -1;
    }
    return of[static_cast<size_t>(ref.index)];
}

uint64_t clusterSignature(const OverlayState& state, int32_t level) {
    const Settings& settings = state.settings;
    uint64_t hash = 0xCBF29CE484222325ull;
    hash = mix(hash, static_cast<uint64_t>(settings.source));
    hash = mix(hash, settings.hide_collected ? state.markers.progress.collected.size() + 1 : 0);
    hash = mix(hash, std::bit_cast<uint64_t>(settings.offset_wx));
    hash = mix(hash, std::bit_cast<uint64_t>(settings.offset_wy));
    hash = mix(hash, static_cast<uint64_t>(static_cast<int64_t>(level)));
    const PlaceFilter& place = state.places.filter;
    if (place.on) {
        hash = mix(hash,
                   static_cast<uint64_t>(place.source) << 32 ^ static_cast<uint32_t>(place.place));
    }
    for (const MarkerDatabase& database : state.markers.databases) {
        hash = mix(hash, database.loaded ? database.markers.size() + 1 : 0);
        hash = mix(hash, reinterpret_cast<uintptr_t>(database.markers.data()));
        uint64_t bits = 0;
        size_t n = 0;
        for (const Category& category : database.categories) {
            bits = (bits << 1) | (category.visible ? 1u : 0u);
            if (++n == 64) {
                hash = mix(hash, bits);
                bits = 0;
                n = 0;
            }
        }
        hash = mix(hash, mix(bits, database.categories.size()));
    }
    return hash;
}

void updateClusters(OverlayState& state, float pinRadius) {
    ClusterCache& cache = state.clusters;
    // Metres per DIP from the span of 100 m at the map centre, as the pin size takes it.
    const double metresPerDip =
        100.0 / std::max(static_cast<double>(centreSpanOf100m(state)), 1e-6);
    // Two pins overlap when their centres are closer than one disc; a cell of two and a half
    // discs gathers them with their neighbours, so that the clusters of adjacent cells do not
    // form a carpet of their own.
    const double wanted = (2.0 * (static_cast<double>(pinRadius) + 1.6) + 2.0) * 2.5 * metresPerDip;
    const int32_t level = clusterGridLevel(wanted, cache.level, cache.valid);
    const uint64_t signature = clusterSignature(state, level);
    if (cache.valid && level == cache.level && signature == cache.signature) {
        return;
    }
    cache.level = level;
    cache.signature = signature;
    rebin(state, cache);
}

void drawClusteredPins(OverlayState& state, const PinStyle& style) {
    const MapView& view = state.mapView;
    ClusterCache& cache = state.clusters;
    cache.hits.clear();
    cache.fan.clear();
    if (!view.open || view.viewportWidth <= 1.0f || view.viewportHeight <= 1.0f) {
        return;
    }
    updateClusters(state, style.radius);
    const float disc = discRadius(style.radius);
    const float mx = state.mouseX;
    const float my = state.mouseY;
    // A fan stays open while the pointer is within it.
    if (cache.fanned >= 0) {
        const PinCluster& cluster = cache.clusters[static_cast<size_t>(cache.fanned)];
        float x = 0.0f;
        float y = 0.0f;
        const float reach = fanRingRadius(style.radius, cluster.memberCount) + style.radius + 8.0f;
        if (!projectToView(state, cluster.wx, cluster.wy, x, y) ||
            std::hypot(mx - x, my - y) > reach ||
            hiddenCount(state, cache, cache.fanned) > kClusterFanLimit) {
            cache.fanned = -1;
        }
    }
    int32_t labelled = -1;
    float fanX = 0.0f;
    float fanY = 0.0f;
    bool fanSeen = false;
    for (size_t c = 0; c < cache.clusters.size(); ++c) {
        const PinCluster& cluster = cache.clusters[c];
        const auto index = static_cast<int32_t>(c);
        if (cluster.memberCount == 1) {
            memberPins(state, index, style, Members::All);
            continue;
        }
        float x = 0.0f;
        float y = 0.0f;
        if (!projectToView(state, cluster.wx, cluster.wy, x, y) ||
            !onScreen(state, x, y, kCullMargin + disc)) {
            continue;
        }
        const int32_t count = hiddenCount(state, cache, index);
        const bool pointed = std::hypot(mx - x, my - y) <= disc + 2.0f;
        // An open fan stays a fan whatever is hovered in it; a closed one opens under the
        // pointer.
        if (cache.fanned == index ||
            (cache.fanned < 0 && pointed && count >= 2 && count <= kClusterFanLimit)) {
            cache.fanned = index;
            fanX = x;
            fanY = y;
            fanSeen = true;
            memberPins(state, index, style, Members::PinnedOnly);
            continue;
        }
        if (count <= 1) {
            memberPins(state, index, style, Members::All);
            continue;
        }
        memberPins(state, index, style, Members::PinnedAndHovered);
        drawDisc(state, cluster, count, x, y, style);
        cache.hits.push_back(ClusterHit{index, x, y, disc, count});
        state.clusteredPins += static_cast<size_t>(count);
        if (pointed) {
            labelled = index;
        }
    }
    if (!fanSeen) {
        cache.fanned = -1;
    } else {
        drawFan(state, cache.clusters[static_cast<size_t>(cache.fanned)], fanX, fanY, style);
    }
    if (labelled >= 0) {
        const PinCluster& cluster = cache.clusters[static_cast<size_t>(labelled)];
        for (const ClusterHit& hit : cache.hits) {
            if (hit.cluster == labelled) {
                drawCountLabel(state, cluster, hiddenCount(state, cache, labelled), hit.x, hit.y,
                               style);
            }
        }
    }
}

bool fannedPosition(const OverlayState& state, MarkerRef ref, float& x, float& y) {
    for (const ClusterCache::FanPin& pin : state.clusters.fan) {
        if (pin.marker == ref) {
            x = pin.x;
            y = pin.y;
            return true;
        }
    }
    return false;
}

const ClusterHit* clusterAt(const OverlayState& state, float x, float y) {
    for (auto hit = state.clusters.hits.rbegin(); hit != state.clusters.hits.rend(); ++hit) {
        if (std::hypot(x - hit->x, y - hit->y) <= hit->radius) {
            return &*hit;
        }
    }
    return nullptr;
}

}  // namespace kmap
