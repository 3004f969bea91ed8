#include "model/toast_message.h"

namespace kmap {

void showToast(OverlayModel& state, std::u16string_view text, double seconds) {
    state.toastText.assign(text);
    state.toastTimeLeft = seconds;
}

}  // namespace kmap
