#pragma once
// The hand-over of finished frames from the thread that draws them to the thread that shows
// them. Three buffers, each owned by one side at a time: the drawer's, the pending one and the
// shower's, so neither ever waits for the other to finish with a picture and no picture is
// written while it is shown. A pending frame not yet taken when a newer one comes is dropped:
// shown after it, it would step back. Portable; one drawing thread and one showing thread.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kmap {

class FrameMailbox {
public:
    // Sizes the pending and showing buffers to `pixels` and forgets every frame and flag. Only
    // while no thread shows.
    void reset(size_t pixels);

    // Drawing thread: hands `frame` over and gives back a buffer of the same size to draw the
    // next frame into. `whole` asks for the frame to be shown whole (it stays asked for when the
    // frame is dropped). True when a frame could not be shown since the last hand-over.
    bool handOver(std::vector<uint32_t>& frame, bool whole);

    // Showing thread: waits for a frame, moves it into showing() and says whether it is to be
    // shown whole. False once stop() was called and nothing is pending.
    bool take(bool& whole);
    const std::vector<uint32_t>& showing() const { return showingBuffer; }
    // Showing thread, after each taken frame: false when it could not be shown (the next one
    // is then shown whole).
    void shown(bool ok);
    void stop();

    // Drawing thread: runs `use` once every handed-over frame is shown, while no other is.
    template <typename Use>
    void whenDrained(Use&& use) {
        std::unique_lock<std::mutex> guard(lock);
        drained.wait(guard, [&] { return !pendingFull && !busy; });
        use();
    }

    uint64_t droppedFrames() const;

private:
    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable drained;
    std::vector<uint32_t> pending;
    std::vector<uint32_t> showingBuffer;
    bool pendingFull = false;
    bool pendingWhole = false;
    bool busy = false;
    bool stopping = false;
    bool failed = false;
    uint64_t dropped = 0;
};

}  // namespace kmap
