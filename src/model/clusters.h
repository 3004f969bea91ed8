#pragma once
// Pin clusters: with cluster_pins on, the shown markers are binned on a square grid anchored in
// world space whose cell is about two and a half pin discs wide at the current zoom, and every cell
// holding two or more markers is drawn as one cluster disc (its count, a ring split by up to four
// category colours, the dominant category's icon). Because the grid is anchored in the world, a
// pan moves the clusters with the map but never changes which marker lies in which cluster; the
// binning runs again only when the zoom step or the shown set changes. Hovering a cluster of up
// to 24 markers fans its pins out around it; a larger one shows its count and categories in a
// label. The pinned and the hovered marker are always drawn as their own pins. The binning and
// the choice of the fanned cluster are decisions taken before drawing; ui/cluster_layer.h draws
// them. Overlay thread only.

#include <cstddef>
#include <cstdint>

#include "model/cluster_cache.h"
#include "model/overlay_model.h"

namespace kmap {

// The grid step a zoom calls for, in quarter octaves of metres: the cell is 2^(level / 4) m.
// The step held is kept while the wanted one lies within 0.75 of it, so that rounding noise
// of a pan never flips the grid.
int32_t clusterGridLevel(double wantedCellMetres, int32_t heldLevel, bool haveHeld);
double clusterCellMetres(int32_t level);

// Bins the shown markers again when the zoom step or the shown set changed since the last call
// (else nothing happens). `pinRadius` in DIPs.
void updateClusters(OverlayModel& state, float pinRadius);

// The shown-set and grid key updateClusters compares: the source setting, hide_collected and
// the collected count, the offsets, the grid level and every database's size and category
// visibility.
uint64_t clusterSignature(const OverlayModel& state, int32_t level);

// Which cluster is fanned out in the frame to come (ClusterCache::fanned): the one open stays
// open while the pointer is within its fan and it is still drawn with at most kClusterFanLimit
// pins of its own; else the first cluster in drawing order under the pointer with 2 to
// kClusterFanLimit such pins; else none. Nothing while the map shows no view.
void decideClusterFan(OverlayModel& state, float pinRadius);

// Where a cluster of two or more members is drawn this frame: its disc's centre, how many
// markers the disc holds (clusterHiddenCount) and whether the pointer is on it. False when it is
// not drawn: it does not project, or lies off screen by more than its disc.
struct ClusterPlace {
    float x = 0.0f;
    float y = 0.0f;
    int32_t count = 0;
    bool pointed = false;
};
bool placeCluster(const OverlayModel& state, int32_t index, float pinRadius, ClusterPlace& place);

// A cluster disc's radius, and the radius of the ring a fan of `pins` pins lies on, in DIPs.
float clusterDiscRadius(float pinRadius);
float clusterFanRingRadius(float pinRadius, size_t pins);
// The members the cluster draws inside its disc: all but the pinned and the hovered marker.
int32_t clusterHiddenCount(const OverlayModel& state, const ClusterCache& cache, int32_t index);

}  // namespace kmap
