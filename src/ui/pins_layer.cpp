#include "ui/pins_layer.h"

#include <algorithm>
#include <cmath>

#include "ui/frame.h"
#include "ui/layers.h"
#include "ui/menu_panel.h"
#include "ui/panel_gaps.h"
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
    if (carriesNoteMark(state, *marker)) {
        drawNoteMark(state.drawList, x, y, style.radius, style.alpha);
    }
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
    if (carriesNoteMark(state, *marker)) {
        drawNoteMark(list, x, y, style.radius + 3.0f, 1.0f);
    }
    // Just clicked, it is still under the pointer: the card must not move back over it.
    if (state.hovered == state.pinned) {
        state.layerScratch.pointerDisc = PointerDisc{true, x, y, style.radius + 8.0f};
    }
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

std::optional<Rect> placeHoverLabel(float x, float y, float pinRadius, size_t textLength,
                                    float viewWidth, float viewHeight,
                                    std::span<const Rect> panels) {
    constexpr float kGap = 4.0f;  // kept free between the label and a panel
    const Rect above = hoverLabelBox(x, y, pinRadius, textLength);
    const float width = above.width();
    const float height = above.height();
    const Rect below{above.left, y + pinRadius + 10.0f, above.right,
                     y + pinRadius + 10.0f + height};
    // Above the pin, else below it, moved sideways the least out of the panels; a label pushed
    // more than its width away would no longer read as the pin's.
    std::optional<Rect> best;
    float bestShift = 0.0f;
    for (const Rect& row : {above, below}) {
        float left = 0.0f;
        if (row.top < 0.0f || row.bottom > viewHeight ||
            !nearestFreeLeft(panels, row.top, row.bottom, width, 0.0f, viewWidth, kGap, row.left,
                             left)) {
            continue;
        }
        const float shift = std::fabs(left - row.left);
        if (shift <= width && (!best || shift < bestShift)) {
            best = Rect{left, row.top, left + width, row.bottom};
            bestShift = shift;
        }
    }
    return best;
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
    state.layerScratch.pointerDisc = PointerDisc{true, x, y, pinRadius};
}

void drawHoverLabel(OverlayState& state) {
    HoverLabel& label = state.layerScratch.hoverLabel;
    if (!label.queued) {
        return;
    }
    label.queued = false;
    // The menu is drawn after the label, so its place is not yet this frame's menuRect.
    const Rect panels[] = {
        state.cardRect, state.trackerRect, state.bannerRect, state.nearbyHudRect,
        state.menuOpen ? menuPanelRect(state.viewWidth, state.viewHeight) : Rect{}};
    const std::optional<Rect> place =
        placeHoverLabel(label.x, label.y, label.pinRadius, label.text.size(), state.viewWidth,
                        state.viewHeight, panels);
    // The card names the marker too, so a label with no free place is better left out than
    // drawn over a panel.
    if (!place) {
        return;
    }
    const Rect& box = *place;
    DrawList& list = state.drawList;
    list.fillRoundedRect(box, 5.0f, colorOf(11, 16, 28, 0.94f));
    list.strokeRoundedRect(box, 5.0f, colorOf(kCyan, 0.90f), 1.1f);
    list.text(label.text, box, TextStyle::Button, colorOf(kWhite, 1.0f), label.textOptions);
}

EdgeIndicator placeEdgeIndicator(float x, float y, float viewWidth, float viewHeight,
                                 float labelWidth, std::span<const Rect> panels) {
    constexpr float kClear = 18.0f;  // from the disc's centre to a panel's side
    const float minX = 36.0f;
    const float maxX = std::max(36.0f, viewWidth - 36.0f);
    const float minY = 56.0f;
    const float maxY = std::max(56.0f, viewHeight - 36.0f);
    EdgeIndicator edge;
    // Clamped with max before min so that a view narrower than the margins still gives a point.
    edge.x = std::min(std::max(x, minX), maxX);
    edge.y = std::min(std::max(y, minY), maxY);
    // Along the edge out of the panels drawn there (the card and the tracker sit at the edges):
    // the free place nearest the clamped point, where a panel's side plus a margin is a candidate.
    const bool sideEdge = edge.x == minX || edge.x == maxX;
    auto covered = [&](float px, float py) {
        for (const Rect& panel : panels) {
            if (panel.right > panel.left && px > panel.left - kClear && px < panel.right + kClear &&
                py > panel.top - kClear && py < panel.bottom + kClear) {
                return true;
            }
        }
        return false;
    };
    if (covered(edge.x, edge.y)) {
        const float wanted = sideEdge ? edge.y : edge.x;
        const float low = sideEdge ? minY : minX;
        const float high = sideEdge ? maxY : maxX;
        float best = wanted;
        float bestDistance = -1.0f;
        for (const Rect& panel : panels) {
            if (panel.right <= panel.left) {
                continue;
            }
            const float before = sideEdge ? panel.top - kClear : panel.left - kClear;
            const float after = sideEdge ? panel.bottom + kClear : panel.right + kClear;
            for (const float candidate : {before, after}) {
                const float cx = sideEdge ? edge.x : candidate;
                const float cy = sideEdge ? candidate : edge.y;
                if (candidate < low || candidate > high || covered(cx, cy)) {
                    continue;
                }
                const float distance = std::fabs(candidate - wanted);
                if (bestDistance < 0.0f || distance < bestDistance) {
                    bestDistance = distance;
                    best = candidate;
                }
            }
        }
        (sideEdge ? edge.y : edge.x) = best;
    }
    // The arrow points from the disc towards the marker.
    const float dx = x - edge.x;
    const float dy = y - edge.y;
    const float length = std::hypot(dx, dy);
    edge.dx = length > 0.0f ? dx / length : 1.0f;
    edge.dy = length > 0.0f ? dy / length : 0.0f;

    // The label beside the disc on the side of the view's middle, else on the other side, else
    // below or above it: the first place that no panel covers.
    const float top = std::clamp(edge.y - 12.0f, minY, maxY);
    const float centredLeft =
        std::clamp(edge.x - labelWidth / 2.0f, 0.0f, std::max(0.0f, viewWidth - labelWidth));
    const bool inwardLeft = edge.x > viewWidth / 2.0f;
    const Rect inward = inwardLeft
                            ? Rect{edge.x - 22.0f - labelWidth, top, edge.x - 22.0f, top + 24}
                            : Rect{edge.x + 22.0f, top, edge.x + 22.0f + labelWidth, top + 24};
    const Rect outward = inwardLeft
                             ? Rect{edge.x + 22.0f, top, edge.x + 22.0f + labelWidth, top + 24}
                             : Rect{edge.x - 22.0f - labelWidth, top, edge.x - 22.0f, top + 24};
    const Rect below{centredLeft, edge.y + 20.0f, centredLeft + labelWidth, edge.y + 44.0f};
    const Rect above{centredLeft, edge.y - 44.0f, centredLeft + labelWidth, edge.y - 20.0f};
    edge.label = inward;
    for (const Rect& candidate : {inward, outward, below, above}) {
        if (candidate.left >= 0.0f && candidate.right <= viewWidth && candidate.top >= minY &&
            candidate.bottom <= viewHeight && !overlapsAnyPanel(candidate, panels)) {
            edge.label = candidate;
            break;
        }
    }
    return edge;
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
    if (!projectToView(state, wx, wy, x, y) || onScreen(state, x, y)) {
        return;
    }
    std::u16string& text = state.layerScratch.line;
    text.assign(shownName(marker->localTitle, marker->displayTitle));
    if (player.valid) {
        std::u16string& distance = state.layerScratch.detail;
        formatDistance(std::hypot(wx - player.x, wy - player.y), distance);
        text += u"  ·  ";
        text += distance;
    }
    const float labelWidth =
        std::clamp(estimatedTextWidth(text, TextStyle::Button) + 22.0f, 80.0f, 300.0f);
    const Rect panels[] = {
        state.cardRect, state.trackerRect,
        state.menuOpen ? menuPanelRect(state.viewWidth, state.viewHeight) : Rect{}};
    const EdgeIndicator edge =
        placeEdgeIndicator(x, y, state.viewWidth, state.viewHeight, labelWidth, panels);

    const float pulse = pulseOf(state);
    DrawList& list = state.drawList;
    list.fillCircle(edge.x, edge.y, 13.0f, colorOf(kPink, 0.92f));
    list.strokeCircle(edge.x, edge.y, pulse * 4.0f + 13.0f, colorOf(kWhite, 1.0f), 1.6f);
    const Color arrow = colorOf(kWhite, 1.0f);
    const float tipX = edge.x + edge.dx * 8.0f;
    const float tipY = edge.y + edge.dy * 8.0f;
    list.line(edge.x - edge.dx * 7.0f, edge.y - edge.dy * 7.0f, tipX, tipY, arrow, 2.4f);
    // The two barbs, 40 degrees either side of the shaft.
    constexpr float kBarb = 6.5f;
    constexpr float kCos = 0.766f;
    constexpr float kSin = 0.643f;
    list.line(tipX, tipY, tipX - kBarb * (edge.dx * kCos - edge.dy * kSin),
              tipY - kBarb * (edge.dy * kCos + edge.dx * kSin), arrow, 2.4f);
    list.line(tipX, tipY, tipX - kBarb * (edge.dx * kCos + edge.dy * kSin),
              tipY - kBarb * (edge.dy * kCos - edge.dx * kSin), arrow, 2.4f);
    list.fillRoundedRect(edge.label, 5.0f, colorOf(11, 16, 28, 0.94f));
    list.strokeRoundedRect(edge.label, 5.0f, colorOf(kPink, 0.90f), 1.1f);
    list.text(text, edge.label, TextStyle::Button, colorOf(kWhite, 1.0f));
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
