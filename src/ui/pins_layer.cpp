#include "ui/pins_layer.h"

#include <algorithm>
#include <cmath>

#include "ui/frame.h"
#include "ui/layers.h"

namespace kmap {

namespace {

constexpr float kCullMargin = 24.0f;

std::u16string hoverLabelText(const Marker& marker, const Category* category) {
    const std::u16string& title = shownName(marker.localTitle, marker.displayTitle);
    if (category != nullptr) {
        const std::u16string& name = shownName(category->localName, category->displayName);
        if (!name.empty()) {
            std::u16string text;
            text.reserve(name.size() + title.size() + 3);
            text += u"[";
            text += name;
            text += u"] ";
            text += title;
            return text;
        }
    }
    return title;
}

bool isCollected(const OverlayState& state, const Marker& marker) {
    return state.markers.progress.isCollected(marker.key);
}

void drawHovered(OverlayState& state, const PinStyle& style) {
    const Marker* marker = state.markers.marker(state.hovered);
    if (marker == nullptr) {
        return;
    }
    const Category* category = state.markers.categoryOf(state.hovered);
    float x = 0.0f;
    float y = 0.0f;
    // A hovered pin of a fanned-out cluster is drawn where the fan put it.
    if (!(state.settings.cluster_pins && fannedPosition(state, state.hovered, x, y)) &&
        !projectToView(state, marker->wx + state.settings.offset_wx,
                       marker->wy + state.settings.offset_wy, x, y)) {
        return;
    }
    drawPin(state.drawList, state.atlasMask, state.hovered.source, category, x, y, style.radius,
            isCollected(state, *marker), true, style.alpha);
    if (carriesNoteMark(state, *marker)) {
        drawNoteMark(state.drawList, x, y, style.radius, style.alpha);
    }
    const std::u16string text = hoverLabelText(*marker, category);
    const Rect box = hoverLabelBox(x, y, style.radius, text.size());
    state.drawList.fillRoundedRect(box, 5.0f, colorOf(11, 16, 28, 0.94f));
    state.drawList.strokeRoundedRect(box, 5.0f, colorOf(kCyan, 0.90f), 1.1f);
    state.drawList.text(text, box, TextStyle::Button, colorOf(kWhite, 1.0f));
}

void drawPinned(OverlayState& state, const PinStyle& style) {
    const Marker* marker = state.markers.marker(state.pinned);
    if (marker == nullptr) {
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    if (!projectToView(state, marker->wx + state.settings.offset_wx,
                       marker->wy + state.settings.offset_wy, x, y)) {
        return;
    }
    const float pulse = static_cast<float>(std::sin(state.clockSeconds * 5.0) * 0.5 + 0.5);
    DrawList& list = state.drawList;
    const bool onScreen =
        x >= 16.0f && x <= state.viewWidth - 16.0f && y >= 16.0f && y <= state.viewHeight - 16.0f;
    if (onScreen) {
        list.strokeCircle(x, y, pulse * 8.0f + style.radius + 10.0f,
                          colorOf(kPink, pulse * 0.35f + 0.25f), 2.2f);
        drawPin(list, state.atlasMask, state.pinned.source, state.markers.categoryOf(state.pinned),
                x, y, style.radius + 3.0f, isCollected(state, *marker), true, 1.0f);
        if (carriesNoteMark(state, *marker)) {
            drawNoteMark(list, x, y, style.radius + 3.0f, 1.0f);
        }
        return;
    }
    // Clamped with max before min so that a view narrower than the margins still gives a point.
    const float edgeX = std::min(std::max(x, 36.0f), std::max(36.0f, state.viewWidth - 36.0f));
    const float edgeY = std::min(std::max(y, 56.0f), std::max(56.0f, state.viewHeight - 36.0f));
    list.fillCircle(edgeX, edgeY, 10.0f, colorOf(kPink, 0.92f));
    list.strokeCircle(edgeX, edgeY, pulse * 4.0f + 10.0f, colorOf(kWhite, 1.0f), 1.6f);
}

}  // namespace

float centreSpanOf100m(const OverlayState& state) {
    const MapView& view = state.mapView;
    float cx = 0.0f;
    float cy = 0.0f;
    float ex = 0.0f;
    float ey = 0.0f;
    if (projectToView(state, view.centerX, view.centerY, cx, cy) &&
        projectToView(state, static_cast<double>(view.centerX) + 100.0, view.centerY, ex, ey)) {
        return std::hypot(ex - cx, ey - cy);
    }
    return 18.0f;
}

PinStyle pinStyle(const OverlayState& state) {
    const MapView& view = state.mapView;
    const float d100 = centreSpanOf100m(state);
    const float unscaled = std::clamp(std::log2(std::max(d100, 1.0f)) * 1.15f + 7.5f, 7.5f, 13.5f);
    PinStyle style;
    style.radius = unscaled * state.settings.icon_scale;
    style.alpha = state.settings.overlay_opacity * (view.dimmed ? 0.35f : 1.0f);
    return style;
}

Rect hoverLabelBox(float x, float y, float pinRadius, size_t textLength) {
    const float width = std::clamp(static_cast<float>(textLength) * 11.5f + 22.0f, 110.0f, 360.0f);
    return Rect{x - width / 2.0f, y - pinRadius - 34.0f, x + width / 2.0f, y - pinRadius - 10.0f};
}

bool carriesNoteMark(const OverlayState& state, const Marker& marker) {
    return state.settings.marker_notes && !state.markers.notes.notes.empty() &&
           state.markers.notes.find(marker.key) != nullptr;
}

void drawNoteMark(DrawList& list, float x, float y, float radius, float alpha) {
    const float markRadius = std::max(radius * 0.34f, 2.5f);
    const float mx = x + radius * 0.78f;
    const float my = y - radius * 0.78f;
    list.fillCircle(mx, my, markRadius + 1.0f, colorOf(12, 18, 32, alpha));
    list.fillCircle(mx, my, markRadius, colorOf(kNoteMarkColor, alpha));
}

void drawSourcePins(OverlayState& state, const MarkerDatabase& database, const PinStyle& style) {
    if (!database.loaded) {
        return;
    }
    const MapView& view = state.mapView;
    if (!view.open || view.viewportWidth <= 1.0f || view.viewportHeight <= 1.0f) {
        return;
    }
    const Settings& settings = state.settings;
    const int32_t source = database.source;
    const float right = state.viewWidth + kCullMargin;
    const float bottom = state.viewHeight + kCullMargin;
    const size_t count = database.markers.size();
    const bool anyCollected = !state.markers.progress.collected.empty();
    for (size_t i = 0; i < count; ++i) {
        const Marker& marker = database.markers[i];
        const Category* category = nullptr;
        if (marker.categoryIndex >= 0 &&
            static_cast<size_t>(marker.categoryIndex) < database.categories.size()) {
            category = &database.categories[static_cast<size_t>(marker.categoryIndex)];
            if (!category->visible) {
                continue;
            }
        }
        if (!state.places.filter.passes(source, marker)) {
            continue;
        }
        float x = 0.0f;
        float y = 0.0f;
        if (!projectToView(state, marker.wx + settings.offset_wx, marker.wy + settings.offset_wy, x,
                           y)) {
            continue;
        }
        if (x < -kCullMargin || x > right || y < -kCullMargin || y > bottom) {
            continue;
        }
        // The collected lookup is the costliest test, so it runs only for pins on screen; the
        // order of the skips does not change which pins remain.
        const bool collected = anyCollected && isCollected(state, marker);
        if (settings.hide_collected && collected) {
            continue;
        }
        const MarkerRef ref{source, static_cast<int32_t>(i)};
        state.pinHits.push_back(PinHit{static_cast<uint32_t>(source), ref.index, x, y, collected});
        if (ref == state.hovered || ref == state.pinned) {
            continue;
        }
        drawPin(state.drawList, state.atlasMask, source, category, x, y, style.radius, collected,
                false, style.alpha);
        if (carriesNoteMark(state, marker)) {
            drawNoteMark(state.drawList, x, y, style.radius, style.alpha);
        }
    }
}

void drawPinsLayer(OverlayState& state) {
    const PinStyle style = pinStyle(state);
    if (state.pinHits.capacity() < kPinHitReserve) {
        state.pinHits.reserve(kPinHitReserve);
    }
    const DataSource source = state.settings.source;
    if (state.settings.cluster_pins) {
        drawClusteredPins(state, style);
    } else {
        if (source == DataSource::Gamersky || source == DataSource::Both) {
            drawSourcePins(state, state.markers.databaseOf(kSourceGamersky), style);
        }
        if (source == DataSource::MapGenie || source == DataSource::Both) {
            drawSourcePins(state, state.markers.databaseOf(kSourceMapGenie), style);
        }
    }
    if (state.hovered.index >= 0 && !(state.hovered == state.pinned)) {
        drawHovered(state, style);
    }
    if (state.pinned.index >= 0) {
        drawPinned(state, style);
    }
}

}  // namespace kmap
