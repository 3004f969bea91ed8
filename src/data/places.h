#pragma once
// The places of a data file: every marker belongs to the nearest named region of its own file
// (by normalised map position), or to none when every region lies farther than a reach. Set
// once when the file loads; overlay thread only, like the database.

#include <cstdint>

#include "data/marker_database.h"

namespace kmap {

// How far a marker may lie from a region's point and still belong to it, in normalised map units
// (about 1.2 km on the map we ship, where nearly every marker whose guide text names a place
// then belongs to that place).
inline constexpr double kPlaceReach = 0.15;

// Sets every marker's placeIndex to the nearest region within `reach` (inclusive; on equal
// distance the region listed first), or -1; then each region's markerCount and the mean world
// position of its markers (the region's normalised point stays as the file gave it). A grid of
// cells lists for each cell the regions within reach of it, so a marker is measured against a
// few regions, not all of them.
void assignPlaces(MarkerDatabase& database, double reach = kPlaceReach);

}  // namespace kmap
