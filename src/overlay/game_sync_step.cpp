#include "overlay/frame_steps.h"
#include "ui/toast.h"

namespace kmap {

void runGameSync(OverlayState& state, GameSync& sync, GameBridge& bridge, double nowSeconds) {
    const std::u16string toast =
        sync.processGameFinds(state.markers, state.settings, state.strings, bridge, nowSeconds);
    if (!toast.empty()) {
        showToast(state, toast, GameSync::kToastSeconds);
    }
}

}  // namespace kmap
