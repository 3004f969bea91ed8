#include "game/overlay_wait_win.h"

#include "game/device_hooks.h"
#include "game/win_support_win.h"

namespace kmap::standin {

namespace {

// The answers a hidden overlay gives before it counts as staying hidden, and the frames a
// shown overlay may change its picture in before the screenshot is taken anyway.
constexpr int kHiddenAnswers = 3;
// A hidden overlay with the map closed reads the map camera five times a second, not in every
// round of its loop, and shows a map it found open after its motion sync's delay (at most
// 150 ms): a map opened by the steps may take that long to show.
constexpr ULONGLONG kHiddenSettleMs = 400;
constexpr std::uint64_t kMostFrames = 8;
// The rounds of its loop a shown overlay makes without showing a frame before its picture
// counts as settled when it has shown none since the change: the overlay's motion sync shows
// a change up to sync_delay_ms (at most 150 ms) late, and its frames are paced to the display,
// never faster than 60 a second, so 12 rounds take longer than that.
constexpr int kQuietRounds = 12;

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
    begunAt_ = GetTickCount64();
}

void OverlayWait::gameFrame() {
    if (!pending_) {
        return;
    }
    pending_ = false;
    shownBefore_ = framesShown().count;
    runFrames_ = shownBefore_;
    ask();
}

bool OverlayWait::done() {
    if (!overlay_ || !IsWindow(overlay_)) {
        return true;
    }
    if (pending_) {
        return false;
    }
    if (answers_ < kQuietRounds && inFlight_ == stale_) {
        // A send that failed: try again. Answers arrive in order, so the stale ones come first.
        ask();
    }
    if (IsWindowVisible(overlay_) && presentCounterAttached()) {
        // The overlay shows a frame only when its picture changed. Frame shownBefore_ + 1 may
        // have been drawn before the game frame with the steps' changes, shownBefore_ + 2 was
        // drawn after it; the overlay shows a map that has come to rest with its motion sync's
        // delay, a few frames late. So the wait goes on until the overlay has come round its
        // loop without showing a frame kHiddenAnswers times after showing a frame drawn after
        // the change, or kQuietRounds times when it showed none (the change may not have
        // reached its picture yet), or a frame repeats the picture before it (the window was
        // moved), or the picture keeps changing (an animation, a moving map) for kMostFrames
        // frames.
        const ShownFrames frames = framesShown();
        const int quiet = frames.count >= shownBefore_ + 2 ? kHiddenAnswers : kQuietRounds;
        return answers_ >= quiet || frames.lastRepeat >= shownBefore_ + 3 ||
               frames.count >= shownBefore_ + kMostFrames;
    }
    // Hidden (or shown where frames cannot be counted): the overlay has come round its loop a
    // few times and read the map camera since the wait began, and is still hidden.
    return answers_ >= kHiddenAnswers && GetTickCount64() - begunAt_ >= kHiddenSettleMs;
}

void CALLBACK OverlayWait::answered(HWND, UINT, ULONG_PTR data, LRESULT) {
    auto* self = reinterpret_cast<OverlayWait*>(data);
    --self->inFlight_;
    if (self->stale_ > 0) {
        --self->stale_;
        return;
    }
    // Answers count only while the overlay shows no frame: one shown while a message was out
    // starts the count again.
    const std::uint64_t shown = framesShown().count;
    if (shown != self->runFrames_) {
        self->runFrames_ = shown;
        self->answers_ = 0;
    } else {
        ++self->answers_;
    }
    // The next message goes out only now, so that its answer comes at a later pump.
    if (self->answers_ < kQuietRounds) {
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
