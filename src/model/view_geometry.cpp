#include "model/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace kmap {

bool projectToView(const OverlayModel& state, double worldX, double worldY, float& x, float& y) {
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

MarkerRef selectedMarker(const OverlayModel& state) {
    if (state.pinned.index >= 0) {
        return state.pinned;
    }
    if (state.settings.show_detail_on_hover && state.hovered.index >= 0) {
        return state.hovered;
    }
    return MarkerRef{};
}

float centreSpanOf100m(const OverlayModel& state) {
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

PinStyle pinStyle(const OverlayModel& state) {
    const MapView& view = state.mapView;
    const float d100 = centreSpanOf100m(state);
    const float unscaled = std::clamp(std::log2(std::max(d100, 1.0f)) * 1.15f + 7.5f, 7.5f, 13.5f);
    PinStyle style;
    style.radius = unscaled * state.settings.icon_scale;
    style.alpha = state.settings.overlay_opacity * (view.dimmed ? 0.35f : 1.0f);
    return style;
}

}  // namespace kmap
