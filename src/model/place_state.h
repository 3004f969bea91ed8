#pragma once
// What progress by place keeps in the model (model/places.h decides it): the place filter and
// each place's counts. Overlay thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "data/marker_store.h"

namespace kmap {

// The colour places are drawn in (tracker, Filters rows, card line).
inline constexpr uint32_t kPlaceColor = 0xFFC857;

// A place index that names the source's Elsewhere (its markers of no region).
inline constexpr int32_t kElsewhere = -1;

// What the place filter shows: every place, or only one place (or Elsewhere) of one source.
struct PlaceFilter {
    bool on = false;
    int32_t source = kSourceGamersky;
    int32_t place = kElsewhere;

    bool passes(int32_t markerSource, const Marker& marker) const {
        return !on || (markerSource == source && marker.placeIndex == place);
    }
    bool names(int32_t placeSource, int32_t placeIndex) const {
        return on && placeSource == source && placeIndex == place;
    }
};

// Each place's counts over the markers of visible categories (a marker without a category counts
// as shown, as the pins layer draws it), kept until the shown categories or the progress change.
struct PlaceTally {
    // Per source: one entry per region, then Elsewhere.
    std::array<std::vector<ProgressCounts>, 2> counts;
    // Per source and entry: the completion toast was shown.
    std::array<std::vector<uint8_t>, 2> told;
    uint64_t shownSignature = 0;  // the loaded data and the visible categories
    size_t collectedCount = 0;    // the progress set's size when counted
    bool counted = false;
};

struct PlaceState {
    PlaceFilter filter;
    PlaceTally tally;
    // Where the tracker measures places from: the player when valid, else the map's centre;
    // set by each frame.
    double originX = 0.0;
    double originY = 0.0;
};

}  // namespace kmap
