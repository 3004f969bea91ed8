#include "model/places.h"

#include "i18n/format.h"
#include "model/overlay_model.h"
#include "model/toast_message.h"

namespace kmap {

namespace {

constexpr size_t kToastBudget = 127;
constexpr double kCompleteToastSeconds = 3.0;

uint64_t mix(uint64_t hash, uint64_t value) {
    return (hash ^ value) * 0x100000001B3ull;
}

uint64_t shownSignature(const MarkerStore& markers) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const MarkerDatabase& database : markers.databases) {
        hash = mix(hash, database.loaded ? database.markers.size() + 1 : 0);
        hash = mix(hash, reinterpret_cast<uintptr_t>(database.markers.data()));
        hash = mix(hash, database.regions.size());
        for (const Category& category : database.categories) {
            hash = mix(hash, category.visible ? 1 : 2);
        }
    }
    return hash;
}

void countDatabase(const MarkerDatabase& database, const ProgressStore& progress,
                   std::vector<ProgressCounts>& counts) {
    counts.assign(database.regions.size() + 1, ProgressCounts{});
    if (!database.loaded) {
        return;
    }
    const bool anyCollected = !progress.collected.empty();
    for (const Marker& marker : database.markers) {
        if (marker.categoryIndex >= 0 &&
            static_cast<size_t>(marker.categoryIndex) < database.categories.size() &&
            !database.categories[static_cast<size_t>(marker.categoryIndex)].visible) {
            continue;
        }
        const size_t entry = marker.placeIndex >= 0 && static_cast<size_t>(marker.placeIndex) <
                                                           database.regions.size()
                                 ? static_cast<size_t>(marker.placeIndex)
                                 : database.regions.size();
        ++counts[entry].total;
        if (anyCollected && progress.isCollected(marker.key)) {
            ++counts[entry].collected;
        }
    }
}

}  // namespace

void updatePlaceTally(OverlayModel& state) {
    PlaceTally& tally = state.places.tally;
    const MarkerStore& markers = state.markers;
    const uint64_t signature = shownSignature(markers);
    const size_t collectedCount = markers.progress.collected.size();
    if (tally.counted && signature == tally.shownSignature &&
        collectedCount == tally.collectedCount) {
        return;
    }
    // Only collecting completes a place: a change of the shown categories counts afresh.
    const bool progressOnly =
        tally.counted && signature == tally.shownSignature && collectedCount > tally.collectedCount;
    for (size_t s = 0; s < 2; ++s) {
        std::vector<ProgressCounts> before;
        if (progressOnly) {
            before = tally.counts[s];
        }
        countDatabase(markers.databases[s], markers.progress, tally.counts[s]);
        std::vector<uint8_t>& told = tally.told[s];
        if (told.size() != tally.counts[s].size()) {
            told.assign(tally.counts[s].size(), 0);
        }
        if (!progressOnly || !state.settings.show_places) {
            continue;
        }
        for (size_t i = 0; i < tally.counts[s].size(); ++i) {
            const ProgressCounts& now = tally.counts[s][i];
            if (told[i] == 0 && now.total > 0 && now.collected >= now.total &&
                before[i].collected < before[i].total) {
                told[i] = 1;
                const auto place =
                    i + 1 == tally.counts[s].size() ? kElsewhere : static_cast<int32_t>(i);
                std::u16string text;
                formatWideInto(text, kToastBudget,
                               state.strings.translate("ui.place_ls_all_d_collected"),
                               placeName(state, static_cast<int32_t>(s), place), now.total);
                showToast(state, text, kCompleteToastSeconds);
            }
        }
    }
    tally.shownSignature = signature;
    tally.collectedCount = collectedCount;
    tally.counted = true;
}

ProgressCounts placeCounts(const PlaceTally& tally, int32_t source, int32_t place) {
    const std::vector<ProgressCounts>& counts = tally.counts[source == kSourceMapGenie];
    if (counts.empty()) {
        return {};
    }
    if (place == kElsewhere) {
        return counts.back();
    }
    return place >= 0 && static_cast<size_t>(place) + 1 < counts.size()
               ? counts[static_cast<size_t>(place)]
               : ProgressCounts{};
}

const std::u16string& placeName(const OverlayModel& state, int32_t source, int32_t place) {
    const MarkerDatabase& database = state.markers.databaseOf(source);
    if (place >= 0 && static_cast<size_t>(place) < database.regions.size()) {
        return database.regions[static_cast<size_t>(place)].displayName;
    }
    return state.strings.translate("ui.elsewhere");
}

void togglePlaceFilter(OverlayModel& state, int32_t source, int32_t place) {
    PlaceFilter& filter = state.places.filter;
    if (filter.names(source, place)) {
        filter = PlaceFilter{};
        return;
    }
    filter.on = true;
    filter.source = source;
    filter.place = place;
}

}  // namespace kmap
