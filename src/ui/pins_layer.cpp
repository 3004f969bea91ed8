#include "ui/pins_layer.h"

#include <algorithm>
#include <cmath>

#include "ui/frame.h"
#include "ui/layers.h"
#include "ui/menu_panel.h"
#include "ui/text_measure.h"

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

// The pinned marker's pulse, 0..1 with a period of about 1.26 s.
float pulseOf(const OverlayState& state) {
    return static_cast<float>(std::sin(state.clockSeconds * 5.0) * 0.5 + 0.5);
}

bool onScreen(const OverlayState& state, float x, float y) {
    return x >= 16.0f && x <= state.viewWidth - 16.0f && y >= 16.0f &&
           y <= state.viewHeight - 16.0f;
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
    queueHoverLabel(state, hoverLabelText(*marker, category), x, y, style.radius);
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
    // Off screen, drawPinnedEdgeIndicator points the way once the frame knows the player.
    if (!onScreen(state, x, y)) {
        return;
    }
    const float pulse = pulseOf(state);
    DrawList& list = state.drawList;
    list.strokeCircle(x, y, pulse * 8.0f + style.radius + 10.0f,
                      colorOf(kPink, pulse * 0.35f + 0.25f), 2.2f);
    drawPin(list, state.atlasMask, state.pinned.source, state.markers.categoryOf(state.pinned), x,
            y, style.radius + 3.0f, isCollected(state, *marker), true, 1.0f);
}

bool overlapsAny(const Rect& box, std::span<const Rect> panels) {
    for (const Rect& panel : panels) {
        if (panel.right > panel.left && box.right > panel.left && panel.right > box.left &&
            box.bottom > panel.top && panel.bottom > box.top) {
            return true;
        }
    }
    return false;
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

Rect placeHoverLabel(float x, float y, float pinRadius, size_t textLength, float viewWidth,
                     float viewHeight, std::span<const Rect> panels) {
    const Rect above = hoverLabelBox(x, y, pinRadius, textLength);
    if (!overlapsAny(above, panels)) {
        return above;
    }
    const float height = above.height();
    const Rect below{above.left, y + pinRadius + 10.0f, above.right,
                     y + pinRadius + 10.0f + height};
    if (below.bottom <= viewHeight && !overlapsAny(below, panels)) {
        return below;
    }
    // Beside the panel it would cover, on the side of the pin's centre.
    constexpr float kGap = 6.0f;
    Rect box = above.top >= 0.0f ? above : below;
    const float width = box.width();
    for (const Rect& panel : panels) {
        if (!overlapsAny(box, std::span<const Rect>(&panel, 1))) {
            continue;
        }
        const bool leftSide = x - panel.left < panel.right - x;
        const float left = leftSide ? panel.left - kGap - width : panel.right + kGap;
        if (left >= 0.0f && left + width <= viewWidth) {
            box.left = left;
            box.right = left + width;
        }
    }
    return box;
}

void queueHoverLabel(OverlayState& state, std::u16string_view text, float x, float y,
                     float pinRadius, uint8_t textOptions) {
    HoverLabel& label = state.layerScratch.hoverLabel;
    label.queued = true;
    label.text.assign(text);
    label.x = x;
    label.y = y;
    label.pinRadius = pinRadius;
    label.textOptions = textOptions;
}

void drawHoverLabel(OverlayState& state) {
    HoverLabel& label = state.layerScratch.hoverLabel;
    if (!label.queued) {
        return;
    }
    label.queued = false;
    // The menu is drawn after the label, so its place is not yet this frame's menuRect.
    const Rect panels[] = {
        state.cardRect, state.menuOpen ? menuPanelRect(state.viewWidth, state.viewHeight) : Rect{}};
    const Rect box = placeHoverLabel(label.x, label.y, label.pinRadius, label.text.size(),
                                     state.viewWidth, state.viewHeight, panels);
    DrawList& list = state.drawList;
    list.fillRoundedRect(box, 5.0f, colorOf(11, 16, 28, 0.94f));
    list.strokeRoundedRect(box, 5.0f, colorOf(kCyan, 0.90f), 1.1f);
    list.text(label.text, box, TextStyle::Button, colorOf(kWhite, 1.0f), label.textOptions);
}

void drawPinnedEdgeIndicator(OverlayState& state, const PlayerState& player) {
    const Marker* marker = state.markers.marker(state.pinned);
    if (marker == nullptr) {
        return;
    }
    const double wx = marker->wx + state.settings.offset_wx;
    const double wy = marker->wy + state.settings.offset_wy;
    float x = 0.0f;
    float y = 0.0f;
    if (!projectToView(state, wx, wy, x, y)) {
        return;
    }
    const float width = state.viewWidth;
    const float height = state.viewHeight;
    if (onScreen(state, x, y)) {
        return;
    }
    // Clamped with max before min so that a view narrower than the margins still gives a point.
    const float edgeX = std::min(std::max(x, 36.0f), std::max(36.0f, width - 36.0f));
    const float edgeY = std::min(std::max(y, 56.0f), std::max(56.0f, height - 36.0f));
    const float pulse = pulseOf(state);
    DrawList& list = state.drawList;
    list.fillCircle(edgeX, edgeY, 13.0f, colorOf(kPink, 0.92f));
    list.strokeCircle(edgeX, edgeY, pulse * 4.0f + 13.0f, colorOf(kWhite, 1.0f), 1.6f);

    // The arrow points from the view's middle towards the marker.
    float dx = x - width / 2.0f;
    float dy = y - height / 2.0f;
    const float length = std::hypot(dx, dy);
    dx = length > 0.0f ? dx / length : 1.0f;
    dy = length > 0.0f ? dy / length : 0.0f;
    const Color arrow = colorOf(kWhite, 1.0f);
    const float tipX = edgeX + dx * 8.0f;
    const float tipY = edgeY + dy * 8.0f;
    list.line(edgeX - dx * 7.0f, edgeY - dy * 7.0f, tipX, tipY, arrow, 2.4f);
    // The two barbs, 40 degrees either side of the shaft.
    constexpr float kBarb = 6.5f;
    constexpr float kCos = 0.766f;
    constexpr float kSin = 0.643f;
    list.line(tipX, tipY, tipX - kBarb * (dx * kCos - dy * kSin),
              tipY - kBarb * (dy * kCos + dx * kSin), arrow, 2.4f);
    list.line(tipX, tipY, tipX - kBarb * (dx * kCos + dy * kSin),
              tipY - kBarb * (dy * kCos - dx * kSin), arrow, 2.4f);

    // Its name and distance beside it, on the side of the view's middle.
    std::u16string& text = state.layerScratch.line;
    text.assign(shownName(marker->localTitle, marker->displayTitle));
    if (player.valid) {
        std::u16string& distance = state.layerScratch.detail;
        formatDistance(std::hypot(wx - player.x, wy - player.y), distance);
        text += u"  ·  ";
        text += distance;
    }
    const float boxWidth =
        std::clamp(estimatedTextWidth(text, TextStyle::Button) + 22.0f, 80.0f, 300.0f);
    const bool toTheLeft = edgeX > width / 2.0f;
    const float boxLeft = toTheLeft ? edgeX - 22.0f - boxWidth : edgeX + 22.0f;
    const float boxTop = std::clamp(edgeY - 12.0f, 56.0f, std::max(56.0f, height - 36.0f));
    const Rect box{boxLeft, boxTop, boxLeft + boxWidth, boxTop + 24.0f};
    list.fillRoundedRect(box, 5.0f, colorOf(11, 16, 28, 0.94f));
    list.strokeRoundedRect(box, 5.0f, colorOf(kPink, 0.90f), 1.1f);
    list.text(text, box, TextStyle::Button, colorOf(kWhite, 1.0f));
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
