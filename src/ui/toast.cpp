#include "ui/toast.h"

#include <algorithm>

#include "ui/layers.h"

namespace kmap {

void showToast(OverlayState& state, std::u16string_view text, double seconds) {
    state.toastText.assign(text);
    state.toastTimeLeft = seconds;
}

Rect toastRect(float viewWidth, size_t length) {
    const float width = std::clamp(static_cast<float>(length) * 14.0f + 44.0f, 200.0f, 540.0f);
    const float left = (viewWidth - width) / 2.0f;
    return Rect{left, 54.0f, left + width, 88.0f};
}

float toastFade(double timeLeft) {
    return static_cast<float>(std::min(2.0 * timeLeft, 1.0));
}

void drawToast(OverlayState& state) {
    const Rect rect = toastRect(state.viewWidth, state.toastText.size());
    const float a = toastFade(state.toastTimeLeft);
    DrawList& list = state.drawList;
    list.fillRoundedRect(rect, 17.0f, colorOf(14, 22, 38, a * 0.94f));
    list.strokeRoundedRect(rect, 17.0f, colorOf(kCyan, a * 0.90f), 1.3f);
    list.text(state.toastText, rect, TextStyle::Centered, colorOf(kWhite, a));
}

}  // namespace kmap
