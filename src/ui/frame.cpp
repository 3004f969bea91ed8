#include "ui/frame.h"

#include <cstdio>

#include "ui/places.h"
#include "ui/pins_layer.h"

namespace kmap {

namespace {

constexpr uint32_t kCrosshairCursorColor = 0xFF2BD6;

}  // namespace

bool projectToView(const OverlayState& state, double worldX, double worldY, float& x, float& y) {
    float u = 0.0f;
    float v = 0.0f;
    if (!projectNormalized(state.mapView, static_cast<float>(worldX), static_cast<float>(worldY),
                           state.mapView.z, u, v)) {
        return false;
    }
    x = u * state.viewWidth;
    y = v * state.viewHeight;
    return true;
}

MarkerRef selectedMarker(const OverlayState& state) {
    if (state.pinned.index >= 0) {
        return state.pinned;
    }
    if (state.settings.show_detail_on_hover && state.hovered.index >= 0) {
        return state.hovered;
    }
    return MarkerRef{};
}

void drawFrame(OverlayState& state, const PlayerState& player, float width, float height,
               const FrameLayers& layers) {
    state.viewWidth = width;
    state.viewHeight = height;
    state.buttonHits.clear();
    state.pinHits.clear();
    state.clusteredPins = 0;
    state.clusters.hits.clear();
    state.clusters.fan.clear();
    state.trackerRect = Rect{};
    state.cardRect = Rect{};
    state.nearbyHudRect = Rect{};
    state.bannerRect = Rect{};
    state.drawList.clear();
    state.layerScratch.hoverLabel.queued = false;
    state.layerScratch.pointerDisc.shown = false;
    if (player.suppressed) {
        return;
    }
    const Settings& settings = state.settings;
    if (settings.show_places || settings.tracker_by == kTrackerByPlace) {
        state.places.originX = player.valid ? player.x : state.mapView.centerX;
        state.places.originY = player.valid ? player.y : state.mapView.centerY;
        updatePlaceTally(state);
    }
    if (state.mapView.open) {
        if (settings.overlay_enabled) {
            layers.pins(state);
            if (state.route.active) {
                layers.route(state, player);
            }
        }
        if (settings.show_map_banner) {
            layers.banner(state, player);
        }
        if (settings.show_tracker && settings.overlay_enabled) {
            layers.tracker(state);
        }
        if (settings.cursor_probe > 0) {
            drawCrosshair(state, state.mapView.centerX, state.mapView.centerY, kCyan, 10.0f);
            drawCrosshair(state, state.mapView.cursorX, state.mapView.cursorY,
                          kCrosshairCursorColor, 6.0f);
        }
    } else if (!state.menuOpen && (settings.show_nearby_hud || state.route.active) &&
               player.valid) {
        layers.nearbyHud(state, player);
    }
    const MarkerRef selected = selectedMarker(state);
    if (selected.index >= 0 &&
        ((state.mapView.open && settings.overlay_enabled) || state.menuOpen)) {
        layers.detailCard(state, player, selected);
    }
    // The pins layer leaves the hovered label and the pinned marker's edge indicator for now,
    // so that they can keep clear of the card and the tracker.
    if (state.mapView.open && settings.overlay_enabled && state.pinned.index >= 0) {
        drawPinnedEdgeIndicator(state, player);
    }
    drawHoverLabel(state);
    if (state.menuOpen) {
        layers.menu(state, player);
    }
    if (state.toastTimeLeft > 0.0 && !state.toastText.empty()) {
        layers.toast(state);
    }
}

void drawPin(DrawList& list, unsigned atlasMask, int32_t source, const Category* category, float x,
             float y, float radius, bool collected, bool highlighted, float alpha) {
    const uint32_t rgb = category != nullptr ? category->color : kCyan;
    uint8_t flags = (collected ? kPinCollected : 0) | (highlighted ? kPinHighlighted : 0);
    Rect icon;
    const unsigned atlasBit = source == kSourceMapGenie ? 2u : 1u;
    if ((atlasMask & atlasBit) != 0 && category != nullptr && category->iconRect[2] > 0 &&
        category->iconRect[3] > 0) {
        flags |= kPinIcon;
        const auto& rect = category->iconRect;
        icon = Rect{static_cast<float>(rect[0]), static_cast<float>(rect[1]),
                    static_cast<float>(rect[0] + rect[2]), static_cast<float>(rect[1] + rect[3])};
    }
    list.pin(x, y, radius, colorOf(rgb, alpha), flags, source == kSourceMapGenie ? 1 : 0, icon);
}

void drawButton(OverlayState& state, CommandId id, const Rect& rect, std::u16string_view label,
                bool active, bool hovered, uint32_t accent) {
    if (state.menuOpen) {
        state.buttonHits.push_back(ButtonHit{id, rect.left, rect.top, rect.right, rect.bottom});
    }
    DrawList& list = state.drawList;
    constexpr float kCorner = 6.0f;
    if (active) {
        list.fillRoundedRect(rect, kCorner, colorOf(accent, hovered ? 0.36f : 0.24f));
        list.strokeRoundedRect(rect, kCorner, colorOf(accent, 0.95f), 1.4f);
        list.text(label, rect, TextStyle::Button, colorOf(255, 255, 255, 1.0f));
        return;
    }
    list.fillRoundedRect(rect, kCorner,
                         hovered ? colorOf(37, 50, 74, 0.92f) : colorOf(22, 29, 45, 0.92f));
    list.strokeRoundedRect(
        rect, kCorner, hovered ? colorOf(110, 134, 176, 0.90f) : colorOf(43, 56, 80, 0.90f), 1.0f);
    list.text(label, rect, TextStyle::Button, colorOf(200, 214, 234, 0.95f));
}

void drawCrosshair(OverlayState& state, double worldX, double worldY, uint32_t color,
                   float radius) {
    float x = 0.0f;
    float y = 0.0f;
    if (!projectToView(state, worldX, worldY, x, y)) {
        return;
    }
    const Color stroke = colorOf(color, 0.95f);
    DrawList& list = state.drawList;
    list.strokeCircle(x, y, radius, stroke, 2.0f);
    list.line(x - radius - 6.0f, y, x + radius + 6.0f, y, stroke, 1.5f);
    list.line(x, y - radius - 6.0f, x, y + radius + 6.0f, stroke, 1.5f);
}

std::u16string formatDistance(double metres) {
    std::u16string text;
    formatDistance(metres, text);
    return text;
}

void formatDistance(double metres, std::u16string& out) {
    char buffer[64];
    if (metres >= 1000.0) {
        std::snprintf(buffer, sizeof buffer, "%.2f km", metres / 1000.0);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.0f m", metres);
    }
    out.clear();
    for (const char* c = buffer; *c != '\0'; ++c) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    }
}

}  // namespace kmap
