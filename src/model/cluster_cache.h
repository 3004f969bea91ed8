#pragma once
// What the pin clusters keep in the model (model/clusters.h decides them): the clusters of the
// current grid with their members, the fanned-out cluster and the binning's scratch. Overlay
// thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/marker_database.h"

namespace kmap {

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

struct ClusterCache {
    bool valid = false;
    uint64_t signature = 0;
    int32_t level = 0;
    std::vector<PinCluster> clusters;
    std::vector<MarkerRef> members;                 // cluster by cluster, in stored order
    std::array<std::vector<int32_t>, 2> clusterOf;  // by source slot: marker index -> cluster
    uint64_t recomputations = 0;                    // how often the binning ran
    // The fanned-out cluster (-1: none); where its pins are drawn is frame output.
    int32_t fanned = -1;

    // Scratch of the binning.
    std::vector<uint64_t> cellKeys;
    std::vector<int32_t> cellSlots;
    std::vector<uint32_t> memberCells;

    // The cluster holding `ref`, or -1.
    int32_t clusterOfMarker(MarkerRef ref) const {
        const std::vector<int32_t>& of = clusterOf[ref.source == kSourceMapGenie];
        if (!valid || ref.index < 0 || static_cast<size_t>(ref.index) >= of.size()) {
            return -1;
        }
        return of[static_cast<size_t>(ref.index)];
    }
};

}  // namespace kmap
