#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "game/map_painter.h"
#include "memory/module_image.h"
#include "platform/guarded_memory.h"
#include "world/terrain.h"

using namespace kmap::standin;

namespace {

using L = ImageLayout;

// The bytes a camera reader copies, taken straight from the image: four matrices, then the
// camera centre and z.
struct CameraBytes {
    float matrices[4][16];
    float centerAndZ[3];
    bool operator==(const CameraBytes& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

bool copyCamera(const ModuleImage& image, CameraBytes& out) {
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        ok = ok && kmap::platform::guardedMemoryCopy(image.viewportContext() + L::kMatrix[i],
                                                     out.matrices[i], 64);
    }
    return ok && kmap::platform::guardedMemoryCopy(image.camera() + L::kCameraCenterX,
                                                   out.centerAndZ, 12);
}

// Row vector (x, y, z, 1) through M1 x M2 x M3 x M4, as the plug-in's reader multiplies them.
bool projectLikeTheReader(const CameraBytes& c, double x, double y, double z, double& px,
                          double& py) {
    double m[4][4], t[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
            m[r][col] = c.matrices[0][r * 4 + col];
        }
    }
    for (int k = 1; k < 4; ++k) {
        for (int r = 0; r < 4; ++r) {
            for (int col = 0; col < 4; ++col) {
                double sum = 0;
                for (int i = 0; i < 4; ++i) {
                    sum += m[r][i] * c.matrices[k][i * 4 + col];
                }
                t[r][col] = sum;
            }
        }
        std::memcpy(m, t, sizeof m);
    }
    const double X = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    const double Y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    const double W = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    if (!(W > 0.0001)) {
        return false;
    }
    px = X / W;
    py = Y / W;
    return true;
}

}  // namespace

// Where the game window paints a place is where the camera in memory projects it, using the
// frame that was current one presentation lag earlier.
TEST(StandinCameraPaint, MatricesInMemoryProjectEachPlaceWhereTheWindowPaintsIt) {
    ModuleImage image;
    ASSERT_TRUE(image.create({0, 0, 1, 0}));
    image.setResolution(1280, 720);
    image.setPresentationLag(0.040);
    const std::vector<MapPlace> places = {
        {-300, 200, "Old Harbor"},
        {0, 0, "Centre"},
        {450, -380, "Saltflats"},
        {1200, 900, "Far East"},  // off screen at this zoom
    };
    auto ground = [](double x, double y) { return groundHeight(x, y); };
    const double zooms[] = {1.0, 4.0};
    for (double zoom : zooms) {
        const double t0 = zoom * 10;
        image.setPose({100, -50, zoom, 0});
        image.writeFrame(t0);
        CameraBytes shown;
        ASSERT_TRUE(copyCamera(image, shown));
        // The camera moves on; its next frame is not on screen for another 40 ms.
        image.setPose({900, 700, zoom * 2, 0});
        image.writeFrame(t0 + 0.100);
        const double paintTime = t0 + 0.120;
        auto project = [&](double x, double y, double& px, double& py) {
            PaintedPoint p;
            if (!image.paintedPosition(x, y, paintTime, p)) {
                return false;
            }
            px = p.x;
            py = p.y;
            return true;
        };
        const MapPaint paint = paintWorldMap(project, ground, places, 1280, 720);
        int onScreen = 0;
        for (const MapPlace& place : places) {
            double ex, ey;
            ASSERT_TRUE(projectLikeTheReader(shown, place.x, place.y, shown.centerAndZ[2], ex, ey));
            const bool visible = ex >= 0 && ey >= 0 && ex <= 1280 && ey <= 720;
            const PaintedLabel* painted = nullptr;
            for (const PaintedLabel& label : paint.labels) {
                if (label.name == place.name) {
                    painted = &label;
                }
            }
            ASSERT_EQ(painted != nullptr, visible) << place.name << " zoom " << zoom;
            if (painted) {
                ++onScreen;
                EXPECT_NEAR(painted->x, ex, 0.5) << place.name << " zoom " << zoom;
                EXPECT_NEAR(painted->y, ey, 0.5) << place.name << " zoom " << zoom;
            }
        }
        EXPECT_GE(onScreen, 1) << "zoom " << zoom;
    }
    // Once the lag has passed, the window shows the newer frame.
    CameraBytes newest;
    ASSERT_TRUE(copyCamera(image, newest));
    PaintedPoint p;
    ASSERT_TRUE(image.paintedPosition(900, 700, 40.0 + 0.2, p));
    double ex, ey;
    ASSERT_TRUE(projectLikeTheReader(newest, 900, 700, newest.centerAndZ[2], ex, ey));
    EXPECT_NEAR(p.x, ex, 0.5);
    EXPECT_NEAR(p.y, ey, 0.5);
    EXPECT_NEAR(p.x, 640, 0.5);  // the camera centre is the middle of the projection
    EXPECT_NEAR(p.y, 360, 0.5);
}

// With the tearing switch on and a moving camera, a reader that copies the camera twice and
// does not retry sees the two copies differ: the writer really is mid-frame while it is read.
struct TearCount {
    int unequal = 0;
};

TearCount readWhileWriting(TearMode mode, double seconds) {
    ModuleImage image;
    EXPECT_TRUE(image.create({0, 0, 1, 0}));
    // Fast enough that two frames differ far beyond float rounding.
    image.setMotion(steadyPan({0, 0, 1, 0}, 0, 20000, 9000));
    image.setTearMode(mode);
    image.startWriter(0.0005);
    TearCount count;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline && count.unequal < 3) {
        CameraBytes a, b;
        if (!copyCamera(image, a)) {
            break;
        }
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!copyCamera(image, b)) {
            break;
        }
        count.unequal += a == b ? 0 : 1;
    }
    image.stopWriter();
    return count;
}

TEST(StandinCameraPaint, TearingWriterGivesUnequalDoubleCopies) {
    const TearCount pieces = readWhileWriting(TearMode::Pieces, 5.0);
    EXPECT_GE(pieces.unequal, 3);
}

TEST(StandinCameraPaint, ClosedMapPaintsTheGameplayViewWithItsStatusAndMinimap) {
    const MapPaint empty = paintGameplay(800, 600, "player (1, 2, 3)");
    EXPECT_FALSE(empty.mapOpen);
    EXPECT_NE(describePaint(empty).find("text player (1, 2, 3)"), std::string::npos);
    EXPECT_NE(describePaint(empty).find("minimap 0 blip(s)"), std::string::npos);

    // North up, the player in the middle of the 200-pixel square at the bottom left; a blip
    // beyond the reach on either axis is left off.
    MinimapView minimap{1000, -500, {{1200, -500}, {1000, -100}, {1000 - 401, -500}}};
    const MapPaint paint = paintGameplay(800, 600, "", minimap);
    EXPECT_EQ(paint.minimapBlips, 2u);
    std::vector<std::pair<double, double>> dots;
    for (const PaintCommand& c : paint.commands) {
        if (c.kind == PaintCommand::Kind::Dot) {
            dots.emplace_back(c.x0, c.y0);
        }
    }
    const double centreX = 16 + 100, centreY = 600 - 16 - 100;
    const std::vector<std::pair<double, double>> expected = {
        {centreX + 50, centreY}, {centreX, centreY - 100}, {centreX, centreY}};
    EXPECT_EQ(dots, expected);
}
