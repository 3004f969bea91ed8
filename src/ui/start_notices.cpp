#include "ui/start_notices.h"

#include "i18n/format.h"
#include "ui/toast.h"

namespace kmap {

void tellRestoredProgress(OverlayState& state) {
    if (state.restoredProgressDay.empty() || !state.mapView.open) {
        return;
    }
    showToast(
        state,
        formatWide(256, state.strings.translate("progress.restored"), state.restoredProgressDay),
        kRestoredProgressToastSeconds);
    state.restoredProgressDay.clear();
}

}  // namespace kmap
