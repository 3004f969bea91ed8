#pragma once
// Frames paced to the display's refresh where presenting does not wait for it (the layered
// presentation). Each frame has a deadline, the time it is to start: the previous frame's
// deadline plus one refresh period, so that everything between two starts (the message pump,
// the frame's work, the present) counts against the one period. A frame that ends after the
// next deadline has missed it: the next frame starts at once and the deadlines count on from
// there, so a late frame is never followed by quicker ones to catch up. Portable and pure: the
// times are seconds of one steady clock, given by the caller.

namespace kmap {

class FramePacer {
public:
    // Refresh rates outside 24..500 Hz (unknown, nonsense) count as 60 Hz.
    void setRefreshHz(double hz);
    double periodSeconds() const { return period; }

    // A frame starts at `frameStart` without a deadline before it (the first paced frame, or
    // the first after the loop ran unpaced).
    void restart(double frameStart) { deadline = frameStart; }

    // The deadline of the next frame, `now` being the time this frame's work ended: the
    // current deadline plus one period, or `now` itself when that has passed already. Never
    // more than one period after `now`, also on a clock that went backwards.
    double nextDeadline(double now);

private:
    double period = 1.0 / 60.0;
    double deadline = 0.0;
};

}  // namespace kmap
