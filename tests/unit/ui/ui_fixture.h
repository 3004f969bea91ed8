#pragma once
// A small world for the drawing tests: an open map whose projection maps world metres straight
// to DIPs (1 m = `scale` DIPs, no offset) in a 1920 x 1080 view, and hand-made markers.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "marker_fixture.h"
#include "platform/utf.h"
#include "ui/frame.h"
#include "ui/primitives.h"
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
    state->strings.load({}, "");  // the built-in English texts
    openMap(state->mapView, scale);
    state->settings.source = DataSource::Both;
    state->settings.overlay_opacity = 1.0f;
    for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
        MarkerDatabase& database = loadedDatabase(state->markers, source);
        const uint32_t color = source == kSourceGamersky ? 0x112233 : 0x445566;
        test::addCategory(database, color, u"Bank", true);
        test::addCategory(database, color, u"Hidden", false);
    }
    return state;
}

inline MarkerRef addMarker(OverlayState& state, int32_t source, double wx, double wy,
                           int32_t categoryIndex = 0, std::u16string title = u"Vault") {
    return addMarker(state.markers.databaseOf(source), wx, wy, categoryIndex, std::move(title));
}

// A group over the given categories of one source; the categories' groupIndex is set.
inline int32_t addGroup(OverlayState& state, int32_t source, std::u16string name, uint32_t color,
                        std::vector<int32_t> categoryIndices) {
    return addGroup(state.markers.databaseOf(source), std::move(name), color,
                    std::move(categoryIndices));
}

// A visible category with counts; its index.
inline int32_t addCategory(OverlayState& state, int32_t source, int32_t total, int32_t collected,
                           bool visible = true) {
    return addCategory(state.markers.databaseOf(source), 0x336699, u"Category", visible, total,
                       collected);
}

// A valid player at (x, y).
inline PlayerState playerAt(double x, double y) {
    PlayerState player;
    player.valid = true;
    player.x = x;
    player.y = y;
    return player;
}

// The drawn texts, in drawing order, as UTF-8 (readable in failure messages).
inline std::vector<std::string> textsOf(const DrawList& list) {
    std::vector<std::string> texts;
    for (const DrawCommand& command : list.commands()) {
        if (command.kind == DrawKind::Text) {
            texts.push_back(toNarrow(list.textOf(command)));
        }
    }
    return texts;
}

// Replaces each Pin command of the list by the primitives it stands for, so that a test can
// look at a pin's discs, rings and icon.
inline void expandPins(DrawList& list) {
    DrawList expanded;
    for (const DrawCommand& command : list.commands()) {
        if (command.kind == DrawKind::Pin) {
            expandPin(command, expanded);
        } else {
            expanded.copyCommand(list, command);
        }
    }
    list.copyFrom(expanded);
}

// The first text command whose text is `text`, or null.
inline const DrawCommand* findText(const DrawList& list, std::u16string_view text) {
    for (const DrawCommand& command : list.commands()) {
        if (command.kind == DrawKind::Text && list.textOf(command) == text) {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace kmap::test
