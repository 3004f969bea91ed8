#pragma once
// The drawing primitives every layer uses: a pin, a button, a probe crosshair, a distance text.
// Overlay thread only. Geometry is in DIPs of the overlay's logical size.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/overlay_model.h"
#include "ui/frame_output.h"

namespace kmap {

// One marker pin as one Pin command (expandPin spells out its drawing): an icon from the
// source's atlas on a dark disc when the atlas exists and the category has an icon, else a
// coloured disc; collected pins are dimmed to 40 % and carry a tick
// badge; highlighted pins get pink and cyan rings. `category` may be null.
void drawPin(DrawList& list, unsigned atlasMask, int32_t source, const Category* category, float x,
             float y, float radius, bool collected, bool highlighted, float alpha);

// A button; records its hit area only while the menu is open. `accent` is 0xRRGGBB.
void drawButton(const OverlayModel& state, FrameOutput& out, CommandId id, const Rect& rect,
                std::u16string_view label, bool active, bool hovered, uint32_t accent);

// A probe crosshair at a world point (no world offset); nothing when it does not project.
void drawCrosshair(const OverlayModel& state, FrameOutput& out, double worldX, double worldY,
                   uint32_t color, float radius);

// "%.0f m" below 1000 m, else "%.2f km".
std::u16string formatDistance(double metres);
// The same into `out` (replacing its text), so that a frame can reuse one buffer.
void formatDistance(double metres, std::u16string& out);

// The colour of the mark on a pin whose marker has a note (marker_notes).
inline constexpr uint32_t kNoteMarkColor = 0xFFE08A;

// Whether the pin of a marker carries the note mark: marker_notes is on and it has a note.
bool carriesNoteMark(const OverlayModel& state, const Marker& marker);
// The small mark at the upper right of a pin of `radius` at (x, y) whose marker has a note.
void drawNoteMark(DrawList& list, float x, float y, float radius, float alpha);

}  // namespace kmap
