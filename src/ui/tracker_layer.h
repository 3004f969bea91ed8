#pragma once
// The collection tracker: one line per category group of the shown sources (icon, name, markers
// left, a thin progress bar) under a total line, in a corner of the map or where the user
// dragged it. Overlay thread only; drawTracker itself is declared in ui/layers.h.

#include <cstddef>
#include <cstdint>

#include "data/marker_store.h"
#include "data/settings.h"
#include "ui/draw_list.h"
#include "ui/layer_scratch.h"
#include "ui/overlay_state.h"

namespace kmap {

inline constexpr float kTrackerWidth = 292.0f;
inline constexpr float kTrackerRowHeight = 24.0f;

// The groups of the loaded databases that `source` takes (Gamersky first), each with its
// visible categories that hold markers, from the categories' own counts (no marker is looked
// at); then ordered in progress, not started, complete, keeping the collected order within each
// class. Fills `out`, reusing its storage.
void collectTrackerGroups(const MarkerStore& markers, DataSource source, TrackerGroups& out);

// With tracker_by=place: the places of the loaded databases that `source` takes with markers
// of visible categories (their counts as updatePlaceTally left them), nearest to the places'
// origin first (a region by the mean position of its markers), each source's Elsewhere last.
// Fills `out`, reusing its storage.
void collectTrackerPlaces(const OverlayModel& state, TrackerGroups& out);

struct TrackerLayout {
    int32_t maxRows = 0;  // rows that fit the view's height, 1..12
    int32_t shown = 0;    // group rows drawn
    bool more = false;    // a last line counts the groups left out
    Rect rect;
};

// Where the tracker of `groupCount` groups lies in a view of width x height: its corner, or the
// custom top-left position clamped into the view when tracker_x and tracker_y are both >= 0.
TrackerLayout trackerLayout(float width, float height, const Settings& settings, size_t groupCount);

}  // namespace kmap
