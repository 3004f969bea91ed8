#include "model/frame_decisions.h"

#include "model/clusters.h"
#include "model/menu_list.h"
#include "model/places.h"
#include "model/route.h"
#include "model/view_geometry.h"

namespace kmap {

void decideFrame(OverlayModel& state, const PlayerState& player, float width, float height) {
    updateRoute(state, player);
    state.viewWidth = width;
    state.viewHeight = height;
    if (player.suppressed) {
        return;
    }
    const Settings& settings = state.settings;
    if (settings.show_places || settings.tracker_by == kTrackerByPlace) {
        state.places.originX = player.valid ? player.x : state.mapView.centerX;
        state.places.originY = player.valid ? player.y : state.mapView.centerY;
        updatePlaceTally(state);
    }
    decidePinClusters(state);
    if (state.menuOpen) {
        buildMenuRows(state, player);
    }
}

void decidePinClusters(OverlayModel& state) {
    const Settings& settings = state.settings;
    const MapView& view = state.mapView;
    if (view.open && settings.overlay_enabled && settings.cluster_pins &&
        view.viewportWidth > 1.0f && view.viewportHeight > 1.0f) {
        const float pinRadius = pinStyle(state).radius;
        updateClusters(state, pinRadius);
        decideClusterFan(state, pinRadius);
    }
}

}  // namespace kmap
