#include "ui/toast.h"

#include <algorithm>
#include <cmath>

#include "ui/layers.h"
#include "ui/panel_gaps.h"
#include "ui/text_measure.h"

namespace kmap {

namespace {

constexpr float kToastTop = 54.0f;
constexpr float kToastHeight = 34.0f;
constexpr float kToastMinimumWidth = 200.0f;
constexpr float kGap = 8.0f;  // kept free between the toast and a panel or the view's edge
constexpr int kMaximumRows = 8;

bool overlapsRows(const Rect& panel, float top, float bottom) {
    return panel.right > panel.left && panel.bottom + kGap > top && panel.top - kGap < bottom;
}

}  // namespace

Rect toastRect(float viewWidth, size_t length) {
    const float width =
        std::clamp(static_cast<float>(length) * 14.0f + 44.0f, kToastMinimumWidth, 540.0f);
    const float left = (viewWidth - width) / 2.0f;
    return Rect{left, kToastTop, left + width, kToastTop + kToastHeight};
}

Rect placeToast(float viewWidth, float viewHeight, std::u16string_view text,
                std::span<const Rect> panels) {
    const Rect wanted = toastRect(viewWidth, text.size());
    // Where the full box fits nowhere, a box just wide enough for the text still may.
    const float snug = std::min(
        wanted.width(),
        std::max(kToastMinimumWidth, estimatedTextWidth(text, TextStyle::Centered) + 36.0f));
    float top = kToastTop;
    for (int row = 0; row < kMaximumRows && top + kToastHeight <= viewHeight - kGap; ++row) {
        for (const float width : {wanted.width(), snug}) {
            float left = 0.0f;
            if (nearestFreeLeft(panels, top, top + kToastHeight, width, kGap, viewWidth - kGap,
                                kGap, (viewWidth - width) / 2.0f, left)) {
                return Rect{left, top, left + width, top + kToastHeight};
            }
        }
        // Below the first panel of these rows to end.
        float below = viewHeight;
        for (const Rect& panel : panels) {
            if (overlapsRows(panel, top, top + kToastHeight)) {
                below = std::min(below, panel.bottom + kGap);
            }
        }
        top = std::max(below, top + 1.0f);
    }
    return wanted;
}

float toastFade(double timeLeft) {
    return static_cast<float>(std::min(2.0 * timeLeft, 1.0));
}

void drawToast(const OverlayModel& state, FrameOutput& out) {
    const Rect panels[] = {state.menuOpen ? out.menuRect : Rect{}, out.cardRect, out.trackerRect,
                           out.nearbyHudRect};
    const Rect rect = placeToast(state.viewWidth, state.viewHeight, state.toastText, panels);
    const float a = toastFade(state.toastTimeLeft);
    DrawList& list = out.drawList;
    list.fillRoundedRect(rect, 17.0f, colorOf(14, 22, 38, a * 0.94f));
    list.strokeRoundedRect(rect, 17.0f, colorOf(kCyan, a * 0.90f), 1.3f);
    list.text(state.toastText, rect, TextStyle::Centered, colorOf(kWhite, a));
}

}  // namespace kmap
