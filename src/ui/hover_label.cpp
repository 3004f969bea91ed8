#include "ui/hover_label.h"

#include <algorithm>

#include "ui/menu_panel.h"
#include "ui/primitives.h"

namespace kmap {

Rect hoverLabelBox(float x, float y, float pinRadius, size_t textLength) {
    const float width = std::clamp(static_cast<float>(textLength) * 11.5f + 22.0f, 110.0f, 360.0f);
    return Rect{x - width / 2.0f, y - pinRadius - 34.0f, x + width / 2.0f, y - pinRadius - 10.0f};
}

Rect placeHoverLabel(float x, float y, float pinRadius, size_t textLength, float viewWidth,
                     float viewHeight, std::span<const Rect> panels) {
    const Rect above = hoverLabelBox(x, y, pinRadius, textLength);
    if (!overlapsAny(above, panels)) {
        return above;
    }
    const float height = above.height();
    const Rect below{above.left, y + pinRadius + 10.0f, above.right,
                     y + pinRadius + 10.0f + height};
    if (below.bottom <= viewHeight && !overlapsAny(below, panels)) {
        return below;
    }
    // Beside the panel it would cover, on the side of the pin's centre.
    constexpr float kGap = 6.0f;
    Rect box = above.top >= 0.0f ? above : below;
    const float width = box.width();
    for (const Rect& panel : panels) {
        if (!overlapsAny(box, std::span<const Rect>(&panel, 1))) {
            continue;
        }
        const bool leftSide = x - panel.left < panel.right - x;
        const float left = leftSide ? panel.left - kGap - width : panel.right + kGap;
        if (left >= 0.0f && left + width <= viewWidth) {
            box.left = left;
            box.right = left + width;
        }
    }
    return box;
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
}

void drawHoverLabel(const OverlayModel& state, FrameOutput& out) {
    HoverLabel& label = out.layerScratch.hoverLabel;
    if (!label.queued) {
        return;
    }
    label.queued = false;
    // The menu is drawn after the label, so its place is not yet this frame's menuRect.
    const Rect panels[] = {
        out.cardRect, state.menuOpen ? menuPanelRect(state.viewWidth, state.viewHeight) : Rect{}};
    const Rect box = placeHoverLabel(label.x, label.y, label.pinRadius, label.text.size(),
                                     state.viewWidth, state.viewHeight, panels);
    DrawList& list = out.drawList;
    list.fillRoundedRect(box, 5.0f, colorOf(11, 16, 28, 0.94f));
    list.strokeRoundedRect(box, 5.0f, colorOf(kCyan, 0.90f), 1.1f);
    list.text(label.text, box, TextStyle::Button, colorOf(kWhite, 1.0f), label.textOptions);
}

}  // namespace kmap
