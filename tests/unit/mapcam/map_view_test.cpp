#include "mapcam/map_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mapcam/native_map_cam.h"
#include "test_support.h"

namespace kmap {
namespace {

using standin::Break;
using standin::CameraPose;
using standin::ImageLayout;
using test::ImageTest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class ViewTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        cam.init(image.base(), ImageLayout::kGameBuild);
        log.clear();
    }

    // Writes a game frame and runs one overlay update at the same time.
    MapView frameAndUpdate(double now, int delayMs) {
        image.writeFrame(now);
        MapView out;
        EXPECT_TRUE(cam.update(now, delayMs, out));
        return out;
    }

    NativeMapCam cam;
};

TEST_F(ViewTest, TheMatrixProductProjectsWhereTheGamePaints) {
    MapView view;
    ASSERT_TRUE(cam.buildView(view));
    ASSERT_TRUE(view.open);
    EXPECT_TRUE(view.valid);
    EXPECT_EQ(view.centerX, frame.centerAndZ[0]);
    EXPECT_EQ(view.zoom, 1.5f);
    const double points[][2] = {
        {pose.centerX, pose.centerY},
        {pose.centerX + 900, pose.centerY - 400},
        {pose.centerX - 1700, pose.centerY + 1200},
    };
    for (const auto& p : points) {
        float u = 0;
        float v = 0;
        ASSERT_TRUE(projectNormalized(view, static_cast<float>(p[0]), static_cast<float>(p[1]),
                                      view.z, u, v));
        standin::PaintedPoint painted;
        ASSERT_TRUE(standin::ModuleImage::project(frame, p[0], p[1], pose.z, painted));
        EXPECT_NEAR(u * view.viewportWidth, painted.x, 0.05);
        EXPECT_NEAR(v * view.viewportHeight, painted.y, 0.05);
    }
}

TEST_F(ViewTest, TheOpenLineIsWrittenOncePerInit) {
    MapView view;
    ASSERT_TRUE(cam.buildView(view));
    ASSERT_TRUE(cam.buildView(view));
    ASSERT_EQ(log.lines().size(), 1u);
    char expected[400];
    std::snprintf(expected, sizeof expected,
                  "[KarvonaMap] NativeMapCam OPEN: mapMgr=0x%llX mapCam=0x%llX vpCtx=0x%llX "
                  "vp=1920x1080 center=(1234.5,-876.3,z=42.0) zoom=1.500 "
                  "projCenter=(0.500,0.500) ok=1",
                  static_cast<unsigned long long>(image.mapManager()),
                  static_cast<unsigned long long>(image.camera()),
                  static_cast<unsigned long long>(image.viewportContext()));
    EXPECT_EQ(log.lines()[0], expected);
    EXPECT_TRUE(cam.openLogged);

    cam.init(image.base(), ImageLayout::kGameBuild);
    ASSERT_TRUE(cam.buildView(view));
    EXPECT_EQ(log.countContaining("NativeMapCam OPEN:"), 2u);
}

TEST_F(ViewTest, NonFiniteOrNonPositiveCameraValuesFallBack) {
    const struct {
        uint64_t offset;  // in the camera, or (with kManager) in the map manager
        float value;
        float MapView::*field;
        float expected;
    } cases[] = {
        {ImageLayout::kCameraCenterX, kNaN, &MapView::centerX, 0.0f},
        {ImageLayout::kCameraZ, kInf, &MapView::z, 0.0f},
        {ImageLayout::kCameraZoom, 0.0f, &MapView::zoom, 1.0f},
        {ImageLayout::kCameraZoom, -2.0f, &MapView::zoom, 1.0f},
        {ImageLayout::kCameraZoom, kNaN, &MapView::zoom, 1.0f},
        {ImageLayout::kManagerCursorX, kNaN, &MapView::cursorX, frame.centerAndZ[0]},
        {ImageLayout::kManagerCursorY, -kInf, &MapView::cursorY, frame.centerAndZ[1]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        image.writeFrame(0.0);
        const bool inManager =
            c.offset == ImageLayout::kManagerCursorX || c.offset == ImageLayout::kManagerCursorY;
        image.store(((inManager ? image.mapManager() : image.camera()) + c.offset), &c.value, 4);
        MapView view;
        ASSERT_TRUE(cam.buildView(view));
        ASSERT_TRUE(view.open);
        EXPECT_EQ(view.*c.field, c.expected);
    }
}

TEST_F(ViewTest, ClosedMapsAndLostCameras) {
    MapView view;
    image.setMapOpen(false);
    EXPECT_TRUE(cam.buildView(view));
    EXPECT_FALSE(view.open);
    EXPECT_FALSE(view.managerActive);
    EXPECT_EQ(cam.mapManagerAddress, 0u);

    image.setMapOpen(true);
    image.setBreak(Break::CameraStateBit400);
    EXPECT_TRUE(cam.buildView(view));
    EXPECT_FALSE(view.open);
    EXPECT_TRUE(view.managerActive);
    EXPECT_EQ(cam.mapManagerAddress, image.mapManager());
    EXPECT_EQ(cam.mapCameraAddress, 0u);

    image.setBreak(Break::None);
    image.setFault(standin::Fault::UnmappedViewport);
    EXPECT_FALSE(cam.buildView(view));
    EXPECT_FALSE(view.open);
    EXPECT_TRUE(view.valid);
}

TEST_F(ViewTest, AStillCameraAppendsNothing) {
    MapView out;
    for (int k = 0; k < 10; ++k) {
        out = frameAndUpdate(0.016 * k, 40);
    }
    ASSERT_EQ(cam.history.samples.size(), 1u);
    EXPECT_DOUBLE_EQ(cam.history.lastSeen, 0.016 * 9);
    EXPECT_TRUE(out.open);
    EXPECT_EQ(out.centerX, frame.centerAndZ[0]);
}

TEST_F(ViewTest, AStillCameraStillHandsOutTheNewestFlagsAndCursor) {
    for (const int delayMs : {40, 0, -50}) {
        SCOPED_TRACE(delayMs);
        cam.init(image.base(), ImageLayout::kGameBuild);
        image.setDimmed(false);
        image.setCursor(10.0f, 20.0f);
        // A short pan, then a rest longer than any delay.
        CameraPose moving = pose;
        MapView out;
        double now = 0;
        for (int k = 0; k < 4; ++k, now += 0.016) {
            moving.centerX += 2.0;
            image.setPose(moving);
            out = frameAndUpdate(now, delayMs);
        }
        for (; now < 0.4; now += 0.016) {
            out = frameAndUpdate(now, delayMs);
        }
        const size_t samples = cam.history.samples.size();
        ASSERT_FALSE(out.dimmed);
        ASSERT_EQ(out.cursorX, 10.0f);

        image.setDimmed(true);
        image.setCursor(-300.0f, 450.0f);
        out = frameAndUpdate(now, delayMs);
        EXPECT_EQ(cam.history.samples.size(), samples);
        EXPECT_TRUE(out.open);
        EXPECT_TRUE(out.dimmed);
        EXPECT_EQ(out.cursorX, -300.0f);
        EXPECT_EQ(out.cursorY, 450.0f);

        image.setDimmed(false);
        out = frameAndUpdate(now + 0.016, delayMs);
        EXPECT_FALSE(out.dimmed);
    }
}

TEST_F(ViewTest, AMoveAfterARestGetsAHoldSample) {
    const struct {
        bool polledDuringRest;
        double moveTime;
        double expectedHold;
    } cases[] = {
        {true, 1.008, 0.992},  // the overlay saw the rest until its previous frame
        {false, 1.0, 0.98},    // it saw nothing for a second: now - avgInterval
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.polledDuringRest);
        cam.init(image.base(), ImageLayout::kGameBuild);
        image.setPose(pose);
        frameAndUpdate(0.0, 40);
        if (c.polledDuringRest) {
            for (double t = 0.016; t < c.moveTime - 0.001; t += 0.016) {
                frameAndUpdate(t, 40);
            }
        }
        CameraPose moved = pose;
        moved.centerX += 50;
        image.setPose(moved);
        MapView out = frameAndUpdate(c.moveTime, 40);
        ASSERT_EQ(cam.history.samples.size(), 3u);
        EXPECT_NEAR(cam.history.samples[1].time, c.expectedHold, 1e-9);
        EXPECT_EQ(cam.history.samples[1].view.centerX, frame.centerAndZ[0]);
        // The delayed view stays at rest until the delay reaches the hold time.
        EXPECT_EQ(out.centerX, frame.centerAndZ[0]);
        MapView later;
        ASSERT_TRUE(cam.history.sampleAt(c.expectedHold + 0.040 + 0.004, 40, later));
        EXPECT_GT(later.centerX, frame.centerAndZ[0]);
    }
}

TEST_F(ViewTest, A40MillisecondDelayBlendsTheSamplesAroundIt) {
    image.setMotion(standin::steadyPan(pose, 0.0, 100.0, -50.0));
    MapView out;
    for (int k = 0; k <= 10; ++k) {
        out = frameAndUpdate(0.016 * k, 40);
    }
    EXPECT_EQ(cam.history.samples.size(), 11u);
    EXPECT_GT(cam.history.avgInterval, 0.016);
    EXPECT_LT(cam.history.avgInterval, 0.017);
    // now 0.160, target 0.120: halfway between the samples of 0.112 and 0.128.
    EXPECT_NEAR(out.centerX, pose.centerX + 100.0 * 0.120, 0.01);
    EXPECT_NEAR(out.centerY, pose.centerY - 50.0 * 0.120, 0.01);
    const auto& older = cam.history.samples[7].view;
    const auto& newer = cam.history.samples[8].view;
    EXPECT_FLOAT_EQ(out.matrix[3][0], (older.matrix[3][0] + newer.matrix[3][0]) / 2);
}

CameraHistory twoSampleHistory(double interval) {
    CameraHistory history;
    for (int i = 0; i < 2; ++i) {
        CameraSample sample;
        sample.time = 1.0 + i * interval;
        sample.view.open = true;
        sample.view.centerX = 16.0f * i;
        sample.view.matrix[3][0] = 16.0f * i;
        history.samples.push_back(sample);
    }
    return history;
}

TEST(CameraHistoryTest, LookingAheadIsLimitedAndFades) {
    const struct {
        double interval;
        double sinceNewest;
        int delayMs;
        float expected;  // centre x: previous 0, newest 16
    } cases[] = {
        {0.016, 0.000, -10, 26.0f},   // 10 ms ahead: t = 1.625
        {0.016, 0.000, -50, 48.0f},   // 50 ms ahead: t capped at 3
        {0.016, 0.010, -50, 48.0f},   // lead capped at 60 ms, still t = 3
        {0.016, 0.030, -50, 47.07f},  // fading: 1.2 intervals passed
        {0.016, 0.040, -50, 20.29f},  // nearly faded out
        {0.016, 0.042, -50, 16.0f},   // beyond 2.6 intervals: the newest view
        {0.002, 0.000, -50, 16.0f},   // samples too close to extrapolate
        {0.130, 0.000, -50, 16.0f},   // samples too far apart
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sinceNewest);
        const CameraHistory history = twoSampleHistory(c.interval);
        MapView out;
        ASSERT_TRUE(history.sampleAt(1.0 + c.interval + c.sinceNewest, c.delayMs, out));
        EXPECT_NEAR(out.centerX, c.expected, 0.01);
        EXPECT_NEAR(out.matrix[3][0], c.expected, 0.01);
    }
}

TEST(CameraHistoryTest, LookingBackClampsToTheHistory) {
    const CameraHistory history = twoSampleHistory(0.016);
    const struct {
        double now;
        int delayMs;
        float expected;
    } cases[] = {
        {1.016, 0, 16.0f},
        {1.016, 40, 0.0f},  // before the oldest sample
        {1.048, 40, 8.0f},
        {1.100, 40, 16.0f},  // halfway; after the newest
    };
    for (const auto& c : cases) {
        MapView out;
        ASSERT_TRUE(history.sampleAt(c.now, c.delayMs, out));
        EXPECT_NEAR(out.centerX, c.expected, 1e-4) << c.now << " " << c.delayMs;
    }
    CameraHistory empty;
    MapView out;
    EXPECT_FALSE(empty.sampleAt(1.0, 40, out));
}

TEST_F(ViewTest, AResolutionChangeEmptiesTheHistory) {
    image.setMotion(standin::steadyPan(pose, 0.0, 100.0, 0.0));
    for (int k = 0; k < 5; ++k) {
        frameAndUpdate(0.016 * k, 40);
    }
    ASSERT_EQ(cam.history.samples.size(), 5u);
    image.setResolution(1280, 720);
    const MapView out = frameAndUpdate(0.080, 40);
    EXPECT_EQ(cam.history.samples.size(), 1u);
    EXPECT_EQ(out.viewportWidth, 1280.0f);
    EXPECT_DOUBLE_EQ(cam.history.avgInterval, 0.02);
}

TEST_F(ViewTest, TheLastViewOutlivesALostCameraFor100Milliseconds) {
    image.setMotion(standin::steadyPan(pose, 0.0, 100.0, 0.0));
    MapView last;
    for (int k = 0; k < 6; ++k) {
        last = frameAndUpdate(0.016 * k, 40);
    }
    const double lastSeen = 0.080;
    image.setBreak(Break::CameraStateBit400);  // the map manager stays active
    MapView out;
    EXPECT_TRUE(cam.update(lastSeen + 0.05, 40, out));
    EXPECT_TRUE(out.open);
    EXPECT_TRUE(cam.update(lastSeen + 0.099, 40, out));
    EXPECT_TRUE(out.open);
    EXPECT_NEAR(out.centerX, pose.centerX + 100.0 * 0.080, 0.01);  // the delay ran out
    EXPECT_TRUE(cam.update(lastSeen + 0.101, 40, out));
    EXPECT_FALSE(out.open);
    EXPECT_TRUE(cam.history.samples.empty());

    // With the map manager inactive the view closes at once.
    image.setBreak(Break::None);
    for (int k = 0; k < 3; ++k) {
        frameAndUpdate(1.0 + 0.016 * k, 40);
    }
    image.setMapOpen(false);
    EXPECT_TRUE(cam.update(1.040, 40, out));
    EXPECT_FALSE(out.open);
    EXPECT_TRUE(cam.history.samples.empty());
}

TEST_F(ViewTest, TheHistoryKeepsAtMost96Samples) {
    image.setMotion(standin::steadyPan(pose, 0.0, 100.0, 0.0));
    for (int k = 0; k < 120; ++k) {
        frameAndUpdate(0.016 * k, 40);
    }
    EXPECT_EQ(cam.history.samples.size(), 96u);
    EXPECT_DOUBLE_EQ(cam.history.samples.front().time, 0.016 * 24);
}

TEST_F(ViewTest, AProjectionSizeThatDiffersFromTheCameraViewportIsDetected) {
    const struct {
        int projectionWidth, projectionHeight, reportedWidth, reportedHeight;
        int clientWidth, clientHeight;
        float expectedWidth, expectedHeight;
        size_t lines;
    } cases[] = {
        {1920, 1080, 1280, 720, 1920, 1080, 1920, 1080, 1},  // the 1280 x 720 camera
        {2560, 1440, 1280, 720, 1920, 1080, 2560, 1440, 1},  // from the list, not the client
        {1000, 700, 1280, 720, 1000, 700, 1000, 700, 1},     // the client size itself
        {1000, 700, 1280, 720, 1920, 1080, 1280, 720, 0},    // nothing fits: left alone
        {1920, 1080, 0, 0, 2560, 1440, 1920, 1080, 0},       // the camera is right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.projectionWidth * 10000 + c.clientWidth);
        log.clear();
        image.setResolution(c.projectionWidth, c.projectionHeight, c.reportedWidth,
                            c.reportedHeight);
        image.writeFrame(0.0);
        ProjectionSizeDetector detector;
        ProjectionLog projectionLog;
        for (int frameIndex = 0; frameIndex < 3; ++frameIndex) {
            MapView view;
            ASSERT_TRUE(cam.buildView(view));
            const float cameraWidth = view.viewportWidth;
            const float cameraHeight = view.viewportHeight;
            detector.apply(view, c.clientWidth, c.clientHeight);
            projectionLog.note(cameraWidth, cameraHeight, view, c.clientWidth, c.clientHeight,
                               96.0f);
            EXPECT_EQ(view.viewportWidth, c.expectedWidth);
            EXPECT_EQ(view.viewportHeight, c.expectedHeight);
        }
        EXPECT_EQ(log.countContaining("NativeMapCam: projection"), c.lines);
    }
}

TEST_F(ViewTest, TheProjectionLogLine) {
    image.setResolution(1920, 1080, 1280, 720);
    image.writeFrame(0.0);
    MapView view;
    ASSERT_TRUE(cam.buildView(view));
    float u = 0;
    float v = 0;
    ASSERT_TRUE(projectNormalized(view, view.centerX, view.centerY, view.z, u, v));
    EXPECT_NEAR(u, 0.75f, 1e-4);
    EXPECT_NEAR(v, 0.75f, 1e-4);
    log.clear();
    ProjectionSizeDetector detector;
    ProjectionLog projectionLog;
    detector.apply(view, 1920, 1080);
    projectionLog.note(1280, 720, view, 1920, 1080, 96.0f);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              "[KarvonaMap] NativeMapCam: projection 1920x1080, camera viewport 1280x720, "
              "output client 1920x1080, DPI 96");
}

TEST_F(ViewTest, PointsThatCannotBeProjected) {
    MapView view;
    ASSERT_TRUE(cam.buildView(view));
    float u = -1;
    float v = -1;
    const float cx = view.centerX;
    const float cy = view.centerY;
    // The eye is about 3200 m above the map at zoom 1.5; a point 10 km up lies behind it.
    EXPECT_FALSE(projectNormalized(view, cx, cy + 2000, view.z + 10000, u, v));
    EXPECT_FALSE(projectNormalized(view, kInf, cy, view.z, u, v));
    EXPECT_FALSE(projectNormalized(view, kNaN, cy, view.z, u, v));
    EXPECT_EQ(u, -1.0f);
    MapView closed = view;
    closed.open = false;
    EXPECT_FALSE(projectNormalized(closed, cx, cy, view.z, u, v));
    MapView flat = view;
    flat.viewportHeight = 1.0f;
    EXPECT_FALSE(projectNormalized(flat, cx, cy, view.z, u, v));
    EXPECT_TRUE(projectNormalized(view, cx, cy, view.z, u, v));
    EXPECT_NEAR(u, 0.5f, 1e-4);
}

}  // namespace
}  // namespace kmap
