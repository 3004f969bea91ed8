#include "ui/hover_label.h"

#include <algorithm>
#include <cmath>

#include "ui/menu_panel.h"
#include "ui/panel_gaps.h"
#include "ui/primitives.h"

namespace kmap {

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

void queueHoverLabel(FrameOutput& out, std::u16string_view text, float x, float y, float pinRadius,
                     uint8_t textOptions) {
    HoverLabel& label = out.layerScratch.hoverLabel;
    label.queued = true;
    label.text.assign(text);
    label.x = x;
    label.y = y;
    label.pinRadius = pinRadius;
    label.textOptions = textOptions;
    out.layerScratch.pointerDisc = PointerDisc{true, x, y, pinRadius};
}

void drawHoverLabel(const OverlayModel& state, FrameOutput& out) {
    HoverLabel& label = out.layerScratch.hoverLabel;
    if (!label.queued) {
        return;
    }
    label.queued = false;
    // The menu is drawn after the label, so its place is not yet this frame's menuRect.
    const Rect panels[] = {
        out.cardRect, out.trackerRect, out.bannerRect, out.nearbyHudRect,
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
    DrawList& list = out.drawList;
    list.fillRoundedRect(box, 5.0f, colorOf(11, 16, 28, 0.94f));
    list.strokeRoundedRect(box, 5.0f, colorOf(kCyan, 0.90f), 1.1f);
    list.text(label.text, box, TextStyle::Button, colorOf(kWhite, 1.0f), label.textOptions);
}

}  // namespace kmap
