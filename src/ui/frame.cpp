#include "ui/frame.h"

#include "model/frame_decisions.h"
#include "model/view_geometry.h"
#include "ui/hover_label.h"
#include "ui/pins_layer.h"
#include "ui/primitives.h"

namespace kmap {

namespace {

constexpr uint32_t kCrosshairCursorColor = 0xFF2BD6;

}  // namespace

void drawLayers(const OverlayModel& state, FrameOutput& out, const PlayerState& player,
                const FrameLayers& layers) {
    out.buttonHits.clear();
    out.pinHits.clear();
    out.clusteredPins = 0;
    out.clusterHits.clear();
    out.clusterFan.clear();
    out.menuDrawn = false;
    out.trackerRect = Rect{};
    out.cardRect = Rect{};
    out.nearbyHudRect = Rect{};
    out.bannerRect = Rect{};
    out.drawList.clear();
    out.layerScratch.hoverLabel.queued = false;
    out.layerScratch.pointerDisc.shown = false;
    if (player.suppressed) {
        return;
    }
    const Settings& settings = state.settings;
    if (state.mapView.open) {
        if (settings.overlay_enabled) {
            layers.pins(state, out);
            if (state.route.active) {
                layers.route(state, out, player);
            }
        }
        if (settings.show_map_banner) {
            layers.banner(state, out, player);
        }
        if (settings.show_tracker && settings.overlay_enabled) {
            layers.tracker(state, out);
        }
        if (settings.cursor_probe > 0) {
            drawCrosshair(state, out, state.mapView.centerX, state.mapView.centerY, kCyan, 10.0f);
            drawCrosshair(state, out, state.mapView.cursorX, state.mapView.cursorY,
                          kCrosshairCursorColor, 6.0f);
        }
    } else if (!state.menuOpen && (settings.show_nearby_hud || state.route.active) &&
               player.valid) {
        layers.nearbyHud(state, out, player);
    }
    const MarkerRef selected = selectedMarker(state);
    if (selected.index >= 0 &&
        ((state.mapView.open && settings.overlay_enabled) || state.menuOpen)) {
        layers.detailCard(state, out, player, selected);
    }
    // The pins layer leaves the hovered label and the pinned marker's edge indicator for now,
    // so that they can keep clear of the card and the tracker.
    if (state.mapView.open && settings.overlay_enabled && state.pinned.index >= 0) {
        drawPinnedEdgeIndicator(state, out, player);
    }
    drawHoverLabel(state, out);
    if (state.menuOpen) {
        layers.menu(state, out, player);
    }
    if (state.toastTimeLeft > 0.0 && !state.toastText.empty()) {
        layers.toast(state, out);
    }
}

void drawFrame(OverlayState& state, const PlayerState& player, float width, float height,
               const FrameLayers& layers) {
    decideFrame(state, player, width, height);
    FrameOutput& frame = state;
    drawLayers(state, frame, player, layers);
    if (frame.menuDrawn) {
        state.menuScroll = frame.drawnMenuScroll;
    }
}

}  // namespace kmap
