#include "ui/primitives.h"

#include <algorithm>
#include <cstdio>

#include "model/view_geometry.h"

namespace kmap {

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

void drawButton(const OverlayModel& state, FrameOutput& out, CommandId id, const Rect& rect,
                std::u16string_view label, bool active, bool hovered, uint32_t accent) {
    if (state.menuOpen) {
        out.buttonHits.push_back(ButtonHit{id, rect.left, rect.top, rect.right, rect.bottom});
    }
    DrawList& list = out.drawList;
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

void drawCrosshair(const OverlayModel& state, FrameOutput& out, double worldX, double worldY,
                   uint32_t color, float radius) {
    float x = 0.0f;
    float y = 0.0f;
    if (!projectToView(state, worldX, worldY, x, y)) {
        return;
    }
    const Color stroke = colorOf(color, 0.95f);
    DrawList& list = out.drawList;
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

bool carriesNoteMark(const OverlayModel& state, const Marker& marker) {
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

}  // namespace kmap
