#pragma once
// Frames paced to the display's refresh where presenting does not wait for it (the layered
// presentation): a frame starts no sooner than one refresh period after the one before it,
// and a late frame is not followed by quicker ones to catch up.

namespace kmap {

class FramePacer {
public:
    // Refresh rates outside 24..500 Hz (unknown, nonsense) count as 60 Hz.
    void setRefreshHz(double hz);
    double periodSeconds() const { return period; }
    // Whole milliseconds to wait after a frame that started at `frameStart`, `now` being the
    // time after it (both in seconds of one clock), so that the next one starts a period after
    // it: rounded up, never early; 0 when the frame took a period or more.
    unsigned waitMilliseconds(double frameStart, double now) const;

private:
    double period = 1.0 / 60.0;
};

}  // namespace kmap
