#include "overlay_wait_win.h"

#include "device_hooks.h"
#include "win_support_win.h"

namespace kmap::standin {

namespace {

// The answers a hidden overlay gives before it counts as staying hidden, and the frames a
// shown overlay may change its picture in before the screenshot is taken anyway.
constexpr int kHiddenAnswers = 3;
constexpr std::uint64_t kMostFrames = 8;

}  // namespace

void OverlayWait::begin(bool possible) {
    overlay_ = nullptr;
    if (possible) {
        overlay_ =
            findProcessWindow(GetCurrentProcessId(), L"KarvonaNativeMapOverlayWndClass", false);
    }
    pending_ = overlay_ != nullptr;
    stale_ = inFlight_;
    answers_ = 0;
}

void OverlayWait::gameFrame() {
    if (!pending_) {
        return;
    }
    pending_ = false;
    shownBefore_ = framesShown().count;
    ask();
}

bool OverlayWait::done() {
    if (!overlay_ || !IsWindow(overlay_)) {
        return true;
    }
    if (pending_) {
        return false;
    }
    if (answers_ < kHiddenAnswers && inFlight_ == stale_) {
        // A send that failed: try again. Answers arrive in order, so the stale ones come first.
        ask();
    }
    if (IsWindowVisible(overlay_) && presentCounterAttached()) {
        // Frame shownBefore_ + 1 may have been drawn before the game frame with the steps'
        // changes; shownBefore_ + 2 was drawn after it. The overlay shows a map that has come
        // to rest with its motion sync's delay, a frame or two late, so the wait goes on until
        // a frame drawn after the change shows the same picture as the next one, or the
        // picture keeps changing (an animation, a moving map) for kMostFrames frames. (Wine
        // answers sent messages inside some calls of a frame too, so the answers alone do
        // not mark frames.)
        const ShownFrames frames = framesShown();
        return frames.lastRepeat >= shownBefore_ + 3 || frames.count >= shownBefore_ + kMostFrames;
    }
    // Hidden (or shown where frames cannot be counted): the overlay has come round its loop a
    // few times and is still hidden.
    return answers_ >= kHiddenAnswers;
}

void CALLBACK OverlayWait::answered(HWND, UINT, ULONG_PTR data, LRESULT) {
    auto* self = reinterpret_cast<OverlayWait*>(data);
    --self->inFlight_;
    if (self->stale_ > 0) {
        --self->stale_;
        return;
    }
    // The next message goes out only now, so that its answer comes at a later pump.
    if (++self->answers_ < kHiddenAnswers) {
        self->ask();
    }
}

void OverlayWait::ask() {
    if (SendMessageCallbackW(overlay_, WM_NULL, 0, 0, &OverlayWait::answered,
                             reinterpret_cast<ULONG_PTR>(this))) {
        ++inFlight_;
    }
}

}  // namespace kmap::standin
