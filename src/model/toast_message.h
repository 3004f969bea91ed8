#pragma once
// The toast's message: one transient text, shown in the upper middle of the view by the toast
// layer (ui/toast.h). A new toast replaces the one showing (text and time), never stacks. The
// input step lowers toastTimeLeft by each frame's time. Overlay thread only.

#include <string_view>

#include "model/overlay_model.h"

namespace kmap {

// Shows `text` for `seconds` from now on, at full strength.
void showToast(OverlayModel& state, std::u16string_view text, double seconds);

}  // namespace kmap
