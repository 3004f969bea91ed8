#pragma once
// Where and how the toast is drawn: one transient message in the upper middle of the view, clear
// of the panels. What it says and for how long is the model's (model/toast_message.h); drawToast
// itself is declared in ui/layers.h. Overlay thread only.

#include <span>
#include <string_view>

#include "ui/draw_list.h"
#include "model/overlay_model.h"
#include "ui/frame_output.h"

namespace kmap {

// The toast's box for a text of `length` UTF-16 units: clamp(length x 14 + 44, 200, 540) wide,
// centred, from y 54 to 88.
Rect toastRect(float viewWidth, size_t length);

// Where the toast of `text` is drawn: the box of toastRect, moved sideways (or, where no gap is
// wide enough even for a box just wide enough for the text, below the panels) so that it covers
// none of `panels` (the menu, the detail card, the tracker, the nearby HUD of this frame; empty
// rectangles are ignored). It stays below the banner and as near the view's middle as it can;
// with no free place at all it keeps the box of toastRect.
Rect placeToast(float viewWidth, float viewHeight, std::u16string_view text,
                std::span<const Rect> panels);

// The toast's strength: 1 until its last half second, then down to 0 with the time left.
float toastFade(double timeLeft);

}  // namespace kmap
