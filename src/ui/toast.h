#pragma once
// The toast: one transient message in the upper middle of the view. A new toast replaces the
// one showing (text and time), never stacks. Overlay thread only.

#include <string_view>

#include "ui/overlay_state.h"

namespace kmap {

// Shows `text` for `seconds` from now on, at full strength.
void showToast(OverlayState& state, std::u16string_view text, double seconds);

}  // namespace kmap
