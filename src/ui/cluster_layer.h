#pragma once
// Drawing the pin clusters the model decided (model/clusters.h): the cluster discs, the fanned-out
// cluster's pins and the plain pins of the shown sources while cluster_pins is on. Overlay thread
// only.

#include "model/overlay_model.h"
#include "model/view_geometry.h"
#include "ui/frame_output.h"

namespace kmap {

// Draws the clusters and the plain pins of the shown sources (the pins layer's work while
// cluster_pins is on), recording pinHits, clusterHits and clusterFan.
void drawClusteredPins(const OverlayModel& state, FrameOutput& out, const PinStyle& style);

// Where a fanned-out marker is drawn this frame; false when it is not in the fan.
bool fannedPosition(const FrameOutput& frame, MarkerRef ref, float& x, float& y);

// The cluster disc under (x, y) in the last frame, or null.
const ClusterHit* clusterAt(const FrameOutput& frame, float x, float y);

}  // namespace kmap
