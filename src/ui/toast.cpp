#include "ui/toast.h"

namespace kmap {

void showToast(OverlayState& state, std::u16string_view text, double seconds) {
    state.toastText.assign(text);
    state.toastTimeLeft = seconds;
}

}  // namespace kmap
