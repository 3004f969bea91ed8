#pragma once
// A small world for the drawing tests: an open map whose projection maps world metres straight
// to DIPs (1 m = `scale` DIPs, no offset) in a 1920 x 1080 view, and hand-made markers.

#include <memory>
#include <ostream>

#include "ui/frame.h"
#include "ui/overlay_state.h"

namespace kmap {

// Readable failure messages for marker lists.
inline void PrintTo(const MarkerRef& ref, std::ostream* out) {
    *out << "{" << ref.source << ", " << ref.index << "}";
}

inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom
         << ")";
}

}  // namespace kmap

namespace kmap::test {

inline void openMap(MapView& view, float scale) {
    view = MapView{};
    view.valid = true;
    view.open = true;
    view.viewportWidth = 1920.0f;
    view.viewportHeight = 1080.0f;
    view.zoom = 1.0f;
    view.matrix[0][0] = scale;
    view.matrix[1][1] = scale;
    view.matrix[2][2] = 1.0f;
    view.matrix[3][3] = 1.0f;
}

// A state with one category per source (cyan-less colours, so the disc colour tells them apart)
// and no markers yet. Category 0 of each source is visible; category 1 is hidden.
inline std::unique_ptr<OverlayState> makeState(float scale = 1.0f) {
    auto state = std::make_unique<OverlayState>();
    openMap(state->mapView, scale);
    state->settings.source = DataSource::Both;
    state->settings.overlay_opacity = 1.0f;
    for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
        MarkerDatabase& database = state->markers.databaseOf(source);
        database.source = source;
        database.loaded = true;
        for (int c = 0; c < 2; ++c) {
            Category category;
            category.source = source;
            category.color = source == kSourceGamersky ? 0x112233 : 0x445566;
            category.displayName = c == 0 ? u"Bank" : u"Hidden";
            category.visible = c == 0;
            database.categories.push_back(category);
        }
    }
    return state;
}

inline MarkerRef addMarker(OverlayState& state, int32_t source, double wx, double wy,
                           int32_t categoryIndex = 0, std::u16string title = u"Vault") {
    MarkerDatabase& database = state.markers.databaseOf(source);
    Marker marker;
    marker.id = static_cast<int64_t>(database.markers.size()) + 1;
    marker.source = source;
    marker.categoryIndex = categoryIndex;
    marker.key = markerKey(source, marker.id);
    marker.displayTitle = std::move(title);
    marker.wx = wx;
    marker.wy = wy;
    database.markers.push_back(marker);
    return MarkerRef{source, static_cast<int32_t>(database.markers.size()) - 1};
}

}  // namespace kmap::test
