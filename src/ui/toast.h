#pragma once
// The toast: one transient message in the upper middle of the view. A new toast replaces the
// one showing (text and time), never stacks. Overlay thread only; drawToast itself is declared
// in ui/layers.h. The input step lowers toastTimeLeft by each frame's time.

#include <string_view>

#include "ui/draw_list.h"
#include "ui/overlay_state.h"

namespace kmap {

// Shows `text` for `seconds` from now on, at full strength.
void showToast(OverlayState& state, std::u16string_view text, double seconds);

// The toast's box for a text of `length` UTF-16 units: clamp(length x 14 + 44, 200, 540) wide,
// centred, from y 54 to 88.
Rect toastRect(float viewWidth, size_t length);

// The toast's strength: 1 until its last half second, then down to 0 with the time left.
float toastFade(double timeLeft);

}  // namespace kmap
