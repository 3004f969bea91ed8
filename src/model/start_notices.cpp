#include "model/start_notices.h"

#include "i18n/format.h"
#include "model/toast_message.h"

namespace kmap {

void tellRestoredProgress(OverlayModel& state) {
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
