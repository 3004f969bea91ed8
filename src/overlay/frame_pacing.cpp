#include "overlay/frame_pacing.h"

#include <cmath>

namespace kmap {

void FramePacer::setRefreshHz(double hz) {
    period = std::isfinite(hz) && hz >= 24.0 && hz <= 500.0 ? 1.0 / hz : 1.0 / 60.0;
}

double FramePacer::nextDeadline(double now) {
    deadline += period;
    if (!(deadline > now)) {
        // Missed (or a clock that is not a number): waiting for the grid would throw away the
        // rest of a period, catching up would show frames quicker than the display.
        deadline = now;
    } else if (deadline > now + period) {
        deadline = now + period;
    }
    return deadline;
}

}  // namespace kmap
