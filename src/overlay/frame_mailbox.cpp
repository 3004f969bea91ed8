#include "overlay/frame_mailbox.h"

#include <utility>

namespace kmap {

void FrameMailbox::reset(size_t pixels) {
    std::lock_guard<std::mutex> guard(lock);
    pending.assign(pixels, 0u);
    showingBuffer.assign(pixels, 0u);
    pendingFull = false;
    pendingWhole = false;
    busy = false;
    stopping = false;
    failed = false;
    dropped = 0;
}

bool FrameMailbox::handOver(std::vector<uint32_t>& frame, bool whole) {
    bool failedSince = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        dropped += pendingFull ? 1 : 0;
        pending.swap(frame);
        pendingFull = true;
        pendingWhole = pendingWhole || whole;
        failedSince = std::exchange(failed, false);
    }
    wake.notify_one();
    return failedSince;
}

bool FrameMailbox::take(bool& whole) {
    std::unique_lock<std::mutex> guard(lock);
    wake.wait(guard, [&] { return pendingFull || stopping; });
    if (!pendingFull) {
        return false;
    }
    pending.swap(showingBuffer);
    whole = std::exchange(pendingWhole, false);
    pendingFull = false;
    busy = true;
    return true;
}

void FrameMailbox::shown(bool ok) {
    {
        std::lock_guard<std::mutex> guard(lock);
        busy = false;
        if (!ok) {
            failed = true;
            pendingWhole = true;  // the window does not show what the shower last had
        }
    }
    drained.notify_all();
}

void FrameMailbox::stop() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
}

uint64_t FrameMailbox::droppedFrames() const {
    std::lock_guard<std::mutex> guard(lock);
    return dropped;
}

}  // namespace kmap
