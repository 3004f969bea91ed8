#include "overlay/cursor_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mapcam/map_view.h"

namespace kmap {
namespace {

TEST(CursorProbe, BlockChangesWithAndWithoutAPreviousBlock) {
    ProbeBlock current{};
    current[0] = 1.5f;
    current[1] = std::numeric_limits<float>::quiet_NaN();
    current[2] = 2000000.0f;  // too large
    current[3] = 0.0000001f;  // too small without a previous block
    current[4] = -3.25f;
    current[0x3FF] = 7.0f;  // offset 0xFFC
    std::string line;
    appendBlockChanges(line, 'c', current, nullptr);
    EXPECT_EQ(line, " c000=1.5000 c010=-3.2500 cFFC=7.0000");

    ProbeBlock previous = current;
    previous[4] = -3.0f;  // changed
    previous[5] = std::numeric_limits<float>::infinity();
    current[5] = 4.0f;        // previous not finite: skipped
    current[3] = 0.0000002f;  // any change counts once there is a previous block
    line.clear();
    appendBlockChanges(line, 'm', current, &previous);
    EXPECT_EQ(line, " m00C=0.0000 m010=-3.2500");

    // Unchanged blocks add nothing: the line holds only its header.
    line.clear();
    appendBlockChanges(line, 'c', current, &current);
    EXPECT_TRUE(line.empty());
}

TEST(CursorProbe, Header) {
    MapView view;
    view.centerX = 120.5f;
    view.centerY = -40.25f;
    view.zoom = 1.5f;
    std::string line;
    appendProbeHeader(line, 12.345, 640, -3, view);
    EXPECT_EQ(line, "12.35 mouse=640,-3 center=120.50,-40.25 zoom=1.5000");
}

}  // namespace
}  // namespace kmap
