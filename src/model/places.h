#pragma once
// Progress by place (show_places, tracker_by=place): the place filter, each place's collected
// and total markers of the shown categories, and the toast when a place becomes complete. A
// place is one region of one source's data file (data/places.h); markers of no region are
// "Elsewhere". Overlay thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/marker_store.h"
#include "model/overlay_model.h"
#include "model/place_state.h"

namespace kmap {

// Counts again when the shown categories or the progress changed. When only the progress did
// and a place's last uncollected marker was collected, shows the toast "<place>: all N
// collected" (with show_places on), once per place and session.
void updatePlaceTally(OverlayModel& state);

// The counts of a place (kElsewhere for Elsewhere) as last tallied; zeros for an unknown one.
ProgressCounts placeCounts(const PlaceTally& tally, int32_t source, int32_t place);

// The name shown for a place: its region's name, or the translated "Elsewhere".
const std::u16string& placeName(const OverlayModel& state, int32_t source, int32_t place);

// Shows only that place's markers, or every place's again when it is the one shown.
void togglePlaceFilter(OverlayModel& state, int32_t source, int32_t place);

}  // namespace kmap
