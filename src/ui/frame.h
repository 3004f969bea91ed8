#pragma once
// Composition of one overlay frame into the draw list, and the drawing primitives every layer
// uses. Overlay thread only. Geometry is in DIPs of the overlay's logical size.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bridge_values.h"
#include "ui/layers.h"
#include "ui/overlay_state.h"

namespace kmap {

// The layers a frame is composed of; the defaults are the real layers.
struct FrameLayers {
    void (*pins)(OverlayState&) = drawPinsLayer;
    void (*route)(OverlayState&, const PlayerState&) = drawRouteLayer;
    void (*banner)(OverlayState&, const PlayerState&) = drawStatusBanner;
    void (*tracker)(OverlayState&) = drawTracker;
    void (*nearbyHud)(OverlayState&, const PlayerState&) = drawNearbyHud;
    void (*detailCard)(OverlayState&, const PlayerState&, MarkerRef) = drawDetailCard;
    void (*menu)(OverlayState&, const PlayerState&) = drawMenuPanel;
    void (*toast)(OverlayState&) = drawToast;
};

// Empties the draw list and composes the frame: pins, the route (when on), banner, tracker and
// probe crosshairs on the open map, the nearby HUD outside it (also while only the route is on),
// then the detail card, the menu and the toast. Resets buttonHits, pinHits, trackerRect and
// cardRect first, so input after the frame sees this frame's areas and none of a layer that was not
// drawn. A suppressed player state leaves the frame transparent and without hit areas.
void drawFrame(OverlayState& state, const PlayerState& player, float width, float height,
               const FrameLayers& layers = FrameLayers{});

// The selected marker: pinned when set, else hovered when show_detail_on_hover is on.
MarkerRef selectedMarker(const OverlayState& state);

// One marker pin as one Pin command (expandPin spells out its drawing): an icon from the
// source's atlas on a dark disc when the atlas exists and the category has an icon, else a
// coloured disc; collected pins are dimmed to 40 % and carry a tick
// badge; highlighted pins get pink and cyan rings. `category` may be null.
void drawPin(DrawList& list, unsigned atlasMask, int32_t source, const Category* category, float x,
             float y, float radius, bool collected, bool highlighted, float alpha);

// A button; records its hit area only while the menu is open. `accent` is 0xRRGGBB.
void drawButton(OverlayState& state, CommandId id, const Rect& rect, std::u16string_view label,
                bool active, bool hovered, uint32_t accent);

// A probe crosshair at a world point (no world offset); nothing when it does not project.
void drawCrosshair(OverlayState& state, double worldX, double worldY, uint32_t color, float radius);

// "%.0f m" below 1000 m, else "%.2f km".
std::u16string formatDistance(double metres);
// The same into `out` (replacing its text), so that a frame can reuse one buffer.
void formatDistance(double metres, std::u16string& out);

// The screen position of a world point in DIPs of the view; false when it does not project.
bool projectToView(const OverlayState& state, double worldX, double worldY, float& x, float& y);

}  // namespace kmap
