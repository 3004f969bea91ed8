#include "ui/pins_layer.h"

#include <algorithm>
#include <cmath>

#include "model/view_geometry.h"
#include "ui/cluster_layer.h"
#include "ui/hover_label.h"
#include "ui/panel_gaps.h"
#include "ui/primitives.h"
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
float pulseOf(const OverlayModel& state) {
    return static_cast<float>(std::sin(state.clockSeconds * 5.0) * 0.5 + 0.5);
}

bool onScreen(const OverlayModel& state, float x, float y) {
    return x >= 16.0f && x <= state.viewWidth - 16.0f && y >= 16.0f &&
           y <= state.viewHeight - 16.0f;
}

bool isCollected(const OverlayModel& state, const Marker& marker) {
    return state.markers.progress.isCollected(marker.key);
}

void drawHovered(const OverlayModel& state, FrameOutput& out, const PinStyle& style) {
    const Marker* marker = state.markers.marker(state.hovered);
    if (marker == nullptr) {
        return;
    }
    const Category* category = state.markers.categoryOf(state.hovered);
    float x = 0.0f;
    float y = 0.0f;
    // A hovered pin of a fanned-out cluster is drawn where the fan put it.
    if (!(state.settings.cluster_pins && fannedPosition(out, state.hovered, x, y)) &&
        !projectToView(state, marker->wx + state.settings.offset_wx,
                       marker->wy + state.settings.offset_wy, x, y)) {
        return;
    }
    drawPin(out.drawList, state.atlasMask, state.hovered.source, category, x, y, style.radius,
            isCollected(state, *marker), true, style.alpha);
    if (carriesNoteMark(state, *marker)) {
        drawNoteMark(out.drawList, x, y, style.radius, style.alpha);
    }
    queueHoverLabel(out, hoverLabelText(*marker, category), x, y, style.radius);
}

void drawPinned(const OverlayModel& state, FrameOutput& out, const PinStyle& style) {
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
    DrawList& list = out.drawList;
    list.strokeCircle(x, y, pulse * 8.0f + style.radius + 10.0f,
                      colorOf(kPink, pulse * 0.35f + 0.25f), 2.2f);
    drawPin(list, state.atlasMask, state.pinned.source, state.markers.categoryOf(state.pinned), x,
            y, style.radius + 3.0f, isCollected(state, *marker), true, 1.0f);
    if (carriesNoteMark(state, *marker)) {
        drawNoteMark(list, x, y, style.radius + 3.0f, 1.0f);
    }
    // Just clicked, it is still under the pointer: the card must not move back over it.
    if (state.hovered == state.pinned) {
        out.layerScratch.pointerDisc = PointerDisc{true, x, y, style.radius + 8.0f};
    }
}

}  // namespace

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

void drawPinnedEdgeIndicator(const OverlayModel& state, FrameOutput& out,
                             const PlayerState& player) {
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
    std::u16string& text = out.layerScratch.line;
    text.assign(shownName(marker->localTitle, marker->displayTitle));
    if (player.valid) {
        std::u16string& distance = out.layerScratch.detail;
        formatDistance(std::hypot(wx - player.x, wy - player.y), distance);
        text += u"  ·  ";
        text += distance;
    }
    const float labelWidth =
        std::clamp(estimatedTextWidth(text, TextStyle::Button) + 22.0f, 80.0f, 300.0f);
    const Rect panels[] = {
        out.cardRect, out.trackerRect,
        state.menuOpen ? menuPanelRect(state.viewWidth, state.viewHeight) : Rect{}};
    const EdgeIndicator edge =
        placeEdgeIndicator(x, y, state.viewWidth, state.viewHeight, labelWidth, panels);

    const float pulse = pulseOf(state);
    DrawList& list = out.drawList;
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

void drawSourcePins(const OverlayModel& state, FrameOutput& out, const MarkerDatabase& database,
                    const PinStyle& style) {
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
        out.pinHits.push_back(PinHit{static_cast<uint32_t>(source), ref.index, x, y, collected});
        if (ref == state.hovered || ref == state.pinned) {
            continue;
        }
        drawPin(out.drawList, state.atlasMask, source, category, x, y, style.radius, collected,
                false, style.alpha);
        if (carriesNoteMark(state, marker)) {
            drawNoteMark(out.drawList, x, y, style.radius, style.alpha);
        }
    }
}

void drawPinsLayer(const OverlayModel& state, FrameOutput& out) {
    const PinStyle style = pinStyle(state);
    if (out.pinHits.capacity() < kPinHitReserve) {
        out.pinHits.reserve(kPinHitReserve);
    }
    const DataSource source = state.settings.source;
    if (state.settings.cluster_pins) {
        drawClusteredPins(state, out, style);
    } else {
        if (source == DataSource::Gamersky || source == DataSource::Both) {
            drawSourcePins(state, out, state.markers.databaseOf(kSourceGamersky), style);
        }
        if (source == DataSource::MapGenie || source == DataSource::Both) {
            drawSourcePins(state, out, state.markers.databaseOf(kSourceMapGenie), style);
        }
    }
    if (state.hovered.index >= 0 && !(state.hovered == state.pinned)) {
        drawHovered(state, out, style);
    }
    if (state.pinned.index >= 0) {
        drawPinned(state, out, style);
    }
}

}  // namespace kmap
