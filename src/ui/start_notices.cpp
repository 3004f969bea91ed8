#include "ui/start_notices.h"

#include "i18n/format.h"

namespace kmap {

void tellRestoredProgress(OverlayState& state) {
    if (state.restoredProgressDay.empty() || !state.mapView.open) {
        return;
    }
    // The one toast slot, as every toast fills it: the text and its time.
    state.toastText =
        formatWide(256, state.strings.translate("progress.restored"), state.restoredProgressDay);
    state.toastTimeLeft = kRestoredProgressToastSeconds;
    state.restoredProgressDay.clear();
}

}  // namespace kmap
