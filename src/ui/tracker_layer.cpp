#include "ui/tracker_layer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "i18n/format.h"
#include "model/view_geometry.h"
#include "ui/primitives.h"
#include "ui/layers.h"
#include "model/places.h"

namespace kmap {

namespace {

constexpr size_t kTextBudget = 95;  // a 96-unit buffer with its terminator

// 0 in progress, 1 not started, 2 complete.
int progressClass(const TrackerGroup& group) {
    if (group.done >= group.total) {
        return 2;
    }
    return group.done > 0 ? 0 : 1;
}

void collectDatabase(const MarkerDatabase& database, TrackerGroups& out) {
    if (!database.loaded) {
        return;
    }
    for (size_t g = 0; g < database.groups.size(); ++g) {
        TrackerGroup entry;
        entry.source = database.source;
        entry.groupIndex = static_cast<int32_t>(g);
        for (const int32_t index : database.groups[g].categoryIndices) {
            if (index < 0 || static_cast<size_t>(index) >= database.categories.size()) {
                continue;
            }
            const Category& category = database.categories[static_cast<size_t>(index)];
            if (!category.visible || category.total <= 0) {
                continue;
            }
            if (entry.iconCategory < 0) {
                entry.iconCategory = index;
            }
            entry.total += category.total;
            entry.done += std::min(category.total, category.collected);
        }
        if (entry.iconCategory < 0) {
            continue;
        }
        out.groups.push_back(entry);
        out.done += entry.done;
        out.total += entry.total;
    }
}

// A stable sort on a key of three values is three passes in key order into a second buffer;
// both buffers keep their storage, so a warm frame does not allocate.
void orderByProgress(TrackerGroups& out) {
    out.sorting.clear();
    for (int wanted = 0; wanted < 3; ++wanted) {
        for (const TrackerGroup& group : out.groups) {
            if (progressClass(group) == wanted) {
                out.sorting.push_back(group);
            }
        }
    }
    out.groups.swap(out.sorting);
}

void drawGroupRow(const OverlayModel& state, FrameOutput& out, const TrackerGroup& entry, float il,
                  float ir, float top) {
    const MarkerDatabase& database = state.markers.databaseOf(entry.source);
    const int32_t left = std::max(entry.total - entry.done, 0);
    const bool complete = left == 0;
    DrawList& list = out.drawList;
    uint32_t barColor = kPlaceColor;
    if (entry.place) {
        list.fillCircle(il + 8.0f, top + 11.0f, 5.0f,
                        colorOf(kPlaceColor, complete ? 0.45f : 1.0f));
    } else {
        const Group& group = database.groups[static_cast<size_t>(entry.groupIndex)];
        const Category& icon = database.categories[static_cast<size_t>(entry.iconCategory)];
        drawPin(list, state.atlasMask, entry.source, &icon, il + 8.0f, top + 11.0f, 7.0f, false,
                false, complete ? 0.45f : 1.0f);
        barColor = group.color;
    }
    list.text(entry.place
                  ? placeName(state, entry.source, entry.groupIndex)
                  : shownName(database.groups[static_cast<size_t>(entry.groupIndex)].localName,
                              database.groups[static_cast<size_t>(entry.groupIndex)].displayName),
              Rect{il + 22.0f, top, ir - 108.0f, top + 20.0f}, TextStyle::Small,
              complete ? colorOf(124, 140, 168, 0.92f) : colorOf(232, 241, 255, 1.0f), kTextClip);
    std::u16string& count = out.layerScratch.line;
    if (complete) {
        formatWideInto(count, kTextBudget, u"✓ %d/%d", entry.done, entry.total);
    } else {
        formatWideInto(count, kTextBudget, state.strings.translate("ui.d_left_d_d"), left,
                       entry.done, entry.total);
    }
    list.text(count, Rect{ir - 104.0f, top, ir, top + 20.0f}, TextStyle::Button,
              complete ? colorOf(kTeal, 1.0f) : colorOf(255, 209, 102, 1.0f), kTextClip);
    const float barLeft = il + 22.0f;
    list.fillRect(Rect{barLeft, top + 20.0f, ir, top + 22.0f}, colorOf(27, 35, 54, 0.95f));
    const float fraction = static_cast<float>(entry.done) / static_cast<float>(entry.total);
    if (fraction > 0.0f) {
        const float barRight = barLeft + (ir - barLeft) * std::min(fraction, 1.0f);
        list.fillRect(Rect{barLeft, top + 20.0f, barRight, top + 22.0f},
                      colorOf(complete ? kTeal : barColor, 0.95f));
    }
}

}  // namespace

void collectTrackerGroups(const MarkerStore& markers, DataSource source, TrackerGroups& out) {
    out.groups.clear();
    out.done = 0;
    out.total = 0;
    if (source == DataSource::Gamersky || source == DataSource::Both) {
        collectDatabase(markers.databaseOf(kSourceGamersky), out);
    }
    if (source == DataSource::MapGenie || source == DataSource::Both) {
        collectDatabase(markers.databaseOf(kSourceMapGenie), out);
    }
    orderByProgress(out);
}

void collectTrackerPlaces(const OverlayModel& state, TrackerGroups& out) {
    out.groups.clear();
    out.done = 0;
    out.total = 0;
    const PlaceState& places = state.places;
    for (const int32_t source : {kSourceGamersky, kSourceMapGenie}) {
        const MarkerDatabase& database = state.markers.databaseOf(source);
        const DataSource shown = state.settings.source;
        const bool taken = source == kSourceMapGenie
                               ? shown == DataSource::MapGenie || shown == DataSource::Both
                               : shown == DataSource::Gamersky || shown == DataSource::Both;
        if (!taken || !database.loaded) {
            continue;
        }
        const auto regions = static_cast<int32_t>(database.regions.size());
        for (int32_t place = 0; place <= regions; ++place) {
            const int32_t index = place == regions ? kElsewhere : place;
            const ProgressCounts counts = placeCounts(places.tally, source, index);
            if (counts.total <= 0) {
                continue;
            }
            TrackerGroup entry;
            entry.source = source;
            entry.groupIndex = index;
            entry.place = true;
            entry.total = counts.total;
            entry.done = std::min(counts.collected, counts.total);
            if (index == kElsewhere) {
                entry.distance = std::numeric_limits<double>::infinity();
            } else {
                const Region& region = database.regions[static_cast<size_t>(index)];
                entry.distance = std::hypot(region.wx + state.settings.offset_wx - places.originX,
                                            region.wy + state.settings.offset_wy - places.originY);
            }
            out.groups.push_back(entry);
            out.done += entry.done;
            out.total += entry.total;
        }
    }
    // An insertion sort: stable, in place (std::stable_sort takes a buffer each frame), and
    // there are a few dozen places.
    std::vector<TrackerGroup>& rows = out.groups;
    for (size_t i = 1; i < rows.size(); ++i) {
        const TrackerGroup moving = rows[i];
        size_t j = i;
        for (; j > 0 && moving.distance < rows[j - 1].distance; --j) {
            rows[j] = rows[j - 1];
        }
        rows[j] = moving;
    }
}

TrackerLayout trackerLayout(float width, float height, const Settings& settings,
                            size_t groupCount) {
    TrackerLayout layout;
    const float room = std::max(height - 58.0f - 120.0f, 70.0f) - 46.0f - 8.0f;
    layout.maxRows = std::clamp(static_cast<int32_t>(room / kTrackerRowHeight), 1, 12);
    const size_t maxRows = static_cast<size_t>(layout.maxRows);
    layout.more = groupCount > maxRows;
    layout.shown = layout.more ? layout.maxRows - 1 : static_cast<int32_t>(groupCount);
    const float h =
        static_cast<float>(layout.shown + (layout.more ? 1 : 0)) * kTrackerRowHeight + 54.0f;
    float x = 0.0f;
    float y = 0.0f;
    if (settings.tracker_x >= 0.0f && settings.tracker_y >= 0.0f) {
        x = std::clamp(settings.tracker_x, 0.0f, std::max(width - kTrackerWidth, 0.0f));
        y = std::clamp(settings.tracker_y, 0.0f, std::max(height - h, 0.0f));
    } else {
        const int32_t corner = std::clamp(settings.tracker_corner, 0, 3);
        x = corner == 1 || corner == 3 ? width - kTrackerWidth - 22.0f : 22.0f;
        y = corner == 0 ? 58.0f : corner == 1 ? 200.0f : std::max(height - h - 64.0f, 58.0f);
    }
    layout.rect = Rect{x, y, x + kTrackerWidth, y + h};
    return layout;
}

void drawTracker(const OverlayModel& state, FrameOutput& out) {
    TrackerGroups& groups = out.layerScratch.tracker;
    if (state.settings.tracker_by == kTrackerByPlace) {
        collectTrackerPlaces(state, groups);
    } else {
        collectTrackerGroups(state.markers, state.settings.source, groups);
    }
    if (groups.groups.empty()) {
        return;
    }
    const TrackerLayout layout =
        trackerLayout(state.viewWidth, state.viewHeight, state.settings, groups.groups.size());
    const Rect& rect = layout.rect;
    out.trackerRect = rect;
    const float x = rect.left;
    const float y = rect.top;
    const float il = x + 12.0f;
    const float ir = x + 280.0f;
    const bool dragHighlight = state.menuOpen && rect.contains(state.mouseX, state.mouseY) &&
                               !out.menuRect.contains(state.mouseX, state.mouseY);
    DrawList& list = out.drawList;
    list.fillRoundedRect(rect, 10.0f, colorOf(12, 18, 32, 0.90f));
    if (dragHighlight) {
        list.strokeRoundedRect(rect, 10.0f, colorOf(kPink, 0.95f), 2.0f);
    } else {
        list.strokeRoundedRect(rect, 10.0f, colorOf(kCyan, 0.70f), 1.2f);
    }
    list.text(state.strings.translate(state.menuOpen ? "ui.tracker_drag_to_move"
                                                     : "ui.collection_tracker"),
              Rect{il, y + 6.0f, ir, y + 22.0f}, TextStyle::Button, colorOf(kCyan, 1.0f));
    std::u16string& summary = out.layerScratch.line;
    formatWideInto(summary, kTextBudget, state.strings.translate("ui.d_left_d_d_collected"),
                   groups.total - groups.done, groups.done, groups.total);
    list.text(summary, Rect{il, y + 22.0f, ir, y + 40.0f}, TextStyle::Centered,
              colorOf(kWhite, 1.0f));
    list.line(il, y + 44.0f, ir, y + 44.0f, colorOf(36, 49, 74, 1.0f), 1.0f);
    for (int32_t i = 0; i < layout.shown; ++i) {
        drawGroupRow(state, out, groups.groups[static_cast<size_t>(i)], il, ir,
                     y + 46.0f + kTrackerRowHeight * static_cast<float>(i));
    }
    if (layout.more) {
        const float top = y + 46.0f + kTrackerRowHeight * static_cast<float>(layout.shown);
        std::u16string& more = out.layerScratch.line;
        formatWideInto(more, kTextBudget,
                       state.strings.translate(state.settings.tracker_by == kTrackerByPlace
                                                   ? "ui.d_more_places_see_filters"
                                                   : "ui.d_more_groups_see_filters"),
                       static_cast<int32_t>(groups.groups.size()) - layout.shown);
        list.text(more, Rect{il, top, ir, top + 22.0f}, TextStyle::Button,
                  colorOf(143, 165, 200, 0.95f));
    }
}

}  // namespace kmap
