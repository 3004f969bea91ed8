#include "overlay/frame_pacing.h"

#include <cmath>

namespace kmap {

void FramePacer::setRefreshHz(double hz) {
    period = std::isfinite(hz) && hz >= 24.0 && hz <= 500.0 ? 1.0 / hz : 1.0 / 60.0;
}

unsigned FramePacer::waitMilliseconds(double frameStart, double now) const {
    const double left = frameStart + period - now;
    if (!(left > 0.0)) {
        return 0;  // also a clock that went backwards by more than a period
    }
    return static_cast<unsigned>(std::ceil(std::fmin(left, period) * 1000.0));
}

}  // namespace kmap
