#pragma once
// The overlay thread's whole state: the model (model/overlay_model.h) and the output of the last
// frame drawn from it (ui/frame_output.h). The input code takes it whole: it changes the model
// and hit-tests the frame output. The drawing layers take the two halves apart, the model const.

#include "model/overlay_model.h"
#include "ui/frame_output.h"

namespace kmap {

struct OverlayState : OverlayModel, FrameOutput {};

}  // namespace kmap
