#include "ui/toast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "ui/layers.h"
#include "ui/text_measure.h"

namespace kmap {

namespace {

constexpr float kToastTop = 54.0f;
constexpr float kToastHeight = 34.0f;
constexpr float kToastMinimumWidth = 200.0f;
constexpr float kGap = 8.0f;  // kept free between the toast and a panel or the view's edge
constexpr int kMaximumRows = 8;
constexpr size_t kMaximumPanels = 8;

bool overlapsRows(const Rect& panel, float top, float bottom) {
    return panel.right > panel.left && panel.bottom + kGap > top && panel.top - kGap < bottom;
}

// The left edge nearest `wantedLeft` where a toast of `width` fits between the panels that
// share its rows; false when no gap is wide enough.
bool freeLeft(float viewWidth, std::span<const Rect> panels, float top, float width,
              float wantedLeft, float& left) {
    std::array<std::pair<float, float>, kMaximumPanels> covered{};
    size_t count = 0;
    for (const Rect& panel : panels) {
        if (count < covered.size() && overlapsRows(panel, top, top + kToastHeight)) {
            covered[count++] = {panel.left - kGap, panel.right + kGap};
        }
    }
    // A handful of panels: an insertion sort by left edge.
    for (size_t i = 1; i < count; ++i) {
        for (size_t j = i; j > 0 && covered[j].first < covered[j - 1].first; --j) {
            std::swap(covered[j], covered[j - 1]);
        }
    }
    bool found = false;
    float bestDistance = 0.0f;
    float from = kGap;
    for (size_t i = 0; i <= count; ++i) {
        const float to = i < count ? covered[i].first : viewWidth - kGap;
        if (to - from >= width) {
            const float candidate = std::clamp(wantedLeft, from, to - width);
            const float distance = std::fabs(candidate - wantedLeft);
            if (!found || distance < bestDistance) {
                found = true;
                bestDistance = distance;
                left = candidate;
            }
        }
        if (i < count) {
            from = std::max(from, covered[i].second);
        }
    }
    return found;
}

}  // namespace

void showToast(OverlayState& state, std::u16string_view text, double seconds) {
    state.toastText.assign(text);
    state.toastTimeLeft = seconds;
}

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
            if (freeLeft(viewWidth, panels, top, width, (viewWidth - width) / 2.0f, left)) {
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

void drawToast(OverlayState& state) {
    const Rect panels[] = {state.menuOpen ? state.menuRect : Rect{}, state.cardRect,
                           state.trackerRect, state.nearbyHudRect};
    const Rect rect = placeToast(state.viewWidth, state.viewHeight, state.toastText, panels);
    const float a = toastFade(state.toastTimeLeft);
    DrawList& list = state.drawList;
    list.fillRoundedRect(rect, 17.0f, colorOf(14, 22, 38, a * 0.94f));
    list.strokeRoundedRect(rect, 17.0f, colorOf(kCyan, a * 0.90f), 1.3f);
    list.text(state.toastText, rect, TextStyle::Centered, colorOf(kWhite, a));
}

}  // namespace kmap
