#include "model/menu_list.h"

#include <algorithm>

#include "model/places.h"
#include "model/search.h"
#include "model/setting_rows.h"

namespace kmap {

namespace {

bool takesSource(DataSource shown, int32_t source) {
    if (source == kSourceMapGenie) {
        return shown == DataSource::MapGenie || shown == DataSource::Both;
    }
    return shown == DataSource::Gamersky || shown == DataSource::Both;
}

// The Places section of the Filters tab: a header, then each shown source's places that hold
// markers of the shown categories, in file order, then its Elsewhere.
void appendPlaceRows(const OverlayModel& state, std::vector<MenuRow>& rows) {
    MenuRow row;
    row.kind = RowKind::PlaceRow;
    row.placeIndex = kPlacesHeader;
    rows.push_back(row);
    for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
        const MarkerDatabase& database = state.markers.databaseOf(source);
        if (!takesSource(state.settings.source, source) || !database.loaded) {
            continue;
        }
        const auto regions = static_cast<int32_t>(database.regions.size());
        for (int32_t place = 0; place <= regions; ++place) {
            const int32_t index = place == regions ? kElsewhere : place;
            // The place the filter shows keeps its row, so that a second click can clear it.
            if (placeCounts(state.places.tally, source, index).total > 0 ||
                state.places.filter.names(source, index)) {
                row.source = source;
                row.placeIndex = index;
                rows.push_back(row);
            }
        }
    }
}

}  // namespace

void buildMenuRows(OverlayModel& state, const PlayerState& player) {
    std::vector<MenuRow>& rows = state.menuRows;
    rows.clear();
    switch (state.menuTab) {
        case MenuTab::Filters:
            for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
                const MarkerDatabase& database = state.markers.databaseOf(source);
                if (!takesSource(state.settings.source, source) || !database.loaded) {
                    continue;
                }
                for (size_t g = 0; g < database.groups.size(); ++g) {
                    const Group& group = database.groups[g];
                    MenuRow row;
                    row.kind = RowKind::GroupRow;
                    row.source = source;
                    row.groupIndex = static_cast<int32_t>(g);
                    rows.push_back(row);
                    if (!group.expanded) {
                        continue;
                    }
                    for (int32_t categoryIndex : group.categoryIndices) {
                        row.kind = RowKind::CategoryRow;
                        row.categoryIndex = categoryIndex;
                        rows.push_back(row);
                    }
                }
            }
            if (state.settings.show_places) {
                appendPlaceRows(state, rows);
            }
            break;
        case MenuTab::Search:
            if (state.searchDirty) {
                searchMarkers(
                    state.markers, state.settings.source, state.searchText,
                    state.settings.hide_collected, player.x, player.y, kSearchResultLimit,
                    state.strings.locale, state.searchResults,
                    SearchExtras{state.settings.show_places, state.settings.marker_notes});
                state.searchDirty = false;
            }
            for (const MarkerRef& marker : state.searchResults) {
                MenuRow row;
                row.kind = RowKind::ResultRow;
                row.marker = marker;
                rows.push_back(row);
            }
            break;
        case MenuTab::Settings:
            for (const SettingRow& setting : settingRows()) {
                MenuRow row;
                row.kind = RowKind::SettingRow;
                row.settingId = setting.id;
                rows.push_back(row);
            }
            break;
    }
    state.selectedRow =
        rows.empty() ? 0 : std::clamp(state.selectedRow, 0, static_cast<int32_t>(rows.size()) - 1);
}

}  // namespace kmap
