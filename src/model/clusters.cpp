#include "model/clusters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "model/view_geometry.h"

namespace kmap {

namespace {

constexpr float kCullMargin = 24.0f;
constexpr uint32_t kEmptyCell = 0xFFFFFFFFu;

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
bool shown(const OverlayModel& state, const MarkerDatabase& database, const Marker& marker,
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

void rebin(OverlayModel& state, ClusterCache& cache) {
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

bool onScreen(const OverlayModel& state, float x, float y, float margin) {
    return x >= -margin && x <= state.viewWidth + margin && y >= -margin &&
           y <= state.viewHeight + margin;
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

uint64_t clusterSignature(const OverlayModel& state, int32_t level) {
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

void updateClusters(OverlayModel& state, float pinRadius) {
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

float clusterFanRingRadius(float pinRadius, size_t pins) {
    const float spaced =
        static_cast<float>(pins) * (2.0f * pinRadius + 7.0f) / (2.0f * std::numbers::pi_v<float>);
    return std::max(2.6f * pinRadius + 6.0f, spaced);
}

float clusterDiscRadius(float pinRadius) {
    return pinRadius + 6.0f;
}

int32_t clusterHiddenCount(const OverlayModel& state, const ClusterCache& cache, int32_t index) {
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

void decideClusterFan(OverlayModel& state, float pinRadius) {
    const MapView& view = state.mapView;
    ClusterCache& cache = state.clusters;
    if (!view.open || view.viewportWidth <= 1.0f || view.viewportHeight <= 1.0f) {
        return;
    }
    const float mx = state.mouseX;
    const float my = state.mouseY;
    // A fan stays open while the pointer is within it.
    if (cache.fanned >= 0) {
        const PinCluster& cluster = cache.clusters[static_cast<size_t>(cache.fanned)];
        float x = 0.0f;
        float y = 0.0f;
        const float reach = clusterFanRingRadius(pinRadius, cluster.memberCount) + pinRadius + 8.0f;
        if (!projectToView(state, cluster.wx, cluster.wy, x, y) ||
            std::hypot(mx - x, my - y) > reach ||
            clusterHiddenCount(state, cache, cache.fanned) > kClusterFanLimit) {
            cache.fanned = -1;
        }
    }
    // An open fan stays a fan whatever is hovered in it while it is drawn; a closed one opens
    // under the pointer, the first in drawing order.
    int32_t fanned = -1;
    for (size_t c = 0; c < cache.clusters.size() && fanned < 0; ++c) {
        const PinCluster& cluster = cache.clusters[c];
        const auto index = static_cast<int32_t>(c);
        if (cluster.memberCount == 1) {
            continue;
        }
        ClusterPlace place;
        if (!placeCluster(state, index, pinRadius, place)) {
            continue;
        }
        if (cache.fanned == index || (cache.fanned < 0 && place.pointed && place.count >= 2 &&
                                      place.count <= kClusterFanLimit)) {
            fanned = index;
        }
    }
    cache.fanned = fanned;
}

bool placeCluster(const OverlayModel& state, int32_t index, float pinRadius, ClusterPlace& place) {
    const PinCluster& cluster = state.clusters.clusters[static_cast<size_t>(index)];
    const float disc = clusterDiscRadius(pinRadius);
    if (!projectToView(state, cluster.wx, cluster.wy, place.x, place.y) ||
        !onScreen(state, place.x, place.y, kCullMargin + disc)) {
        return false;
    }
    place.count = clusterHiddenCount(state, state.clusters, index);
    place.pointed = std::hypot(state.mouseX - place.x, state.mouseY - place.y) <= disc + 2.0f;
    return true;
}

}  // namespace kmap
