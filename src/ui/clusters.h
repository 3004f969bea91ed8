#pragma once
// Pin clusters: with cluster_pins on, the shown markers are binned on a square grid anchored in
// world space whose cell is about two and a half pin discs wide at the current zoom, and every cell
// holding two or more markers is drawn as one cluster disc (its count, a ring split by up to four
// category colours, the dominant category's icon). Because the grid is anchored in the world, a
// pan moves the clusters with the map but never changes which marker lies in which cluster; the
// binning runs again only when the zoom step or the shown set changes. Hovering a cluster of up
// to 24 markers fans its pins out around it; a larger one shows its count and categories in a
// label. The pinned and the hovered marker are always drawn as their own pins.
// Overlay thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "data/marker_database.h"
#include "data/settings.h"

namespace kmap {

struct OverlayState;
struct PinStyle;

// The most pins a hovered cluster fans out.
inline constexpr int32_t kClusterFanLimit = 24;
// Categories that get a colour of their own on a cluster's ring; the rest share grey.
inline constexpr size_t kClusterRingColours = 4;

// A category inside a cluster and how many of its markers the cluster holds.
struct ClusterShare {
    int32_t source = 0;
    int32_t category = -1;  // -1: markers without a category
    int32_t count = 0;
};

struct PinCluster {
    double wx = 0.0;  // mean offset-corrected world position of the members, metres
    double wy = 0.0;
    uint32_t firstMember = 0;  // into ClusterCache::members
    uint32_t memberCount = 0;
    std::array<ClusterShare, kClusterRingColours> shares{};  // largest first
    int32_t shareCount = 0;
    int32_t otherCount = 0;  // members of the categories beyond the four
};

// A cluster disc drawn in the frame on screen.
struct ClusterHit {
    int32_t cluster = -1;
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    int32_t count = 0;  // markers drawn inside it (the pinned and hovered ones are not)
};

// The grid step a zoom calls for, in quarter octaves of metres: the cell is 2^(level / 4) m.
// The step held is kept while the wanted one lies within 0.75 of it, so that rounding noise
// of a pan never flips the grid.
int32_t clusterGridLevel(double wantedCellMetres, int32_t heldLevel, bool haveHeld);
double clusterCellMetres(int32_t level);

struct ClusterCache {
    bool valid = false;
    uint64_t signature = 0;
    int32_t level = 0;
    std::vector<PinCluster> clusters;
    std::vector<MarkerRef> members;                 // cluster by cluster, in stored order
    std::array<std::vector<int32_t>, 2> clusterOf;  // by source slot: marker index -> cluster
    uint64_t recomputations = 0;                    // how often the binning ran
    // The fanned-out cluster (-1: none) and its pins' places this frame.
    int32_t fanned = -1;
    struct FanPin {
        MarkerRef marker;
        float x = 0.0f;
        float y = 0.0f;
    };
    std::vector<FanPin> fan;
    std::vector<ClusterHit> hits;  // this frame's cluster discs, in drawing order

    // Scratch of the binning.
    std::vector<uint64_t> cellKeys;
    std::vector<int32_t> cellSlots;
    std::vector<uint32_t> memberCells;

    // The cluster holding `ref`, or -1.
    int32_t clusterOfMarker(MarkerRef ref) const;
};

// Bins the shown markers again when the zoom step or the shown set changed since the last call
// (else nothing happens). `pinRadius` in DIPs.
void updateClusters(OverlayState& state, float pinRadius);

// The shown-set and grid key updateClusters compares: the source setting, hide_collected and
// the collected count, the offsets, the grid level and every database's size and category
// visibility.
uint64_t clusterSignature(const OverlayState& state, int32_t level);

// Draws the clusters and the plain pins of the shown sources (the pins layer's work while
// cluster_pins is on), recording pinHits and cluster hits.
void drawClusteredPins(OverlayState& state, const PinStyle& style);

// Where a fanned-out marker is drawn this frame; false when it is not in the fan.
bool fannedPosition(const OverlayState& state, MarkerRef ref, float& x, float& y);

// The cluster disc under (x, y) in the last frame, or null.
const ClusterHit* clusterAt(const OverlayState& state, float x, float y);

}  // namespace kmap
