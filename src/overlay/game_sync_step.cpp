#include "overlay/frame_steps.h"
#include "model/toast_message.h"

namespace kmap {

void runGameSync(OverlayState& state, GameSync& sync, GameBridge& bridge) {
    const std::u16string toast =
        sync.processGameFinds(state.markers, state.settings, state.strings, bridge);
    if (!toast.empty()) {
        showToast(state, toast, GameSync::kToastSeconds);
    }
}

}  // namespace kmap
