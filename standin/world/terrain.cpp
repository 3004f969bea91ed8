#include "world/terrain.h"

#include <algorithm>
#include <cmath>

namespace kmap::standin {

double groundHeight(double x, double y) {
    // Edges fall off into a coast so the map has a shore line to paint.
    const double ex = std::max(0.0, std::abs(x) - (kWorldHalfSize - 600.0)) / 600.0;
    const double ey = std::max(0.0, std::abs(y) - (kWorldHalfSize - 600.0)) / 600.0;
    const double coast = std::clamp(1.0 - std::max(ex, ey), 0.0, 1.0);
    double h = 60.0;
    h += 90.0 * std::sin(x / 900.0) * std::cos(y / 1100.0);
    h += 35.0 * std::sin((x + 2.0 * y) / 430.0);
    h += 12.0 * std::cos((3.0 * x - y) / 170.0);
    // A mountain in the north-east.
    const double dx = (x - 2200.0) / 900.0;
    const double dy = (y - 2300.0) / 800.0;
    h += 230.0 * std::exp(-(dx * dx + dy * dy));
    // A river valley along a gentle curve from west to east.
    const double river = y - 600.0 * std::sin(x / 1500.0) + 400.0;
    h -= 70.0 * std::exp(-(river * river) / (2.0 * 160.0 * 160.0));
    h = std::max(h, 4.0);
    return 0.5 + (h - 0.5) * coast;
}

bool onMap(double x, double y) {
    return std::abs(x) <= kWorldHalfSize && std::abs(y) <= kWorldHalfSize;
}

}  // namespace kmap::standin
