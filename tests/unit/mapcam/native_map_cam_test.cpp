#include "mapcam/native_map_cam.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/guarded_memory.h"
#include "test_support.h"

namespace kmap {
namespace {

using standin::Break;
using standin::Fault;
using standin::ImageLayout;
using test::ImageTest;

TEST_F(ImageTest, InitVerifiesTheImageAndLogsOneLine) {
    NativeMapCam cam;
    cam.init(image.base(), ImageLayout::kGameBuild);
    EXPECT_TRUE(cam.verified);
    EXPECT_EQ(cam.imageSize, ImageLayout::kImageSize);
    ASSERT_EQ(log.lines().size(), 1u);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "[KarvonaMap] NativeMapCam: base=0x%llX size=0x7F10000 verified=1 (read-only, "
                  "tear-free, latency-synced)",
                  static_cast<unsigned long long>(image.base()));
    EXPECT_EQ(log.lines()[0], expected);
}

TEST_F(ImageTest, AnotherBuildWithTheFingerprintIsLoggedAndStillRead) {
    NativeMapCam cam;
    cam.init(image.base(), 1234);
    EXPECT_EQ(log.countContaining("NativeMapCam: unexpected build 1234 (expected 1794606036); "
                                  "probing prologue anyway"),
              1u);
    EXPECT_EQ(log.countContaining("verified=1"), 1u);
    MapView view;
    EXPECT_TRUE(cam.buildView(view));
    EXPECT_TRUE(view.open);
}

TEST_F(ImageTest, NullBaseIsLoggedAndNeverRead) {
    NativeMapCam cam;
    cam.init(0, ImageLayout::kGameBuild);
    EXPECT_FALSE(cam.verified);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "[KarvonaMap] NativeMapCam: getGameBase() returned null");
    MapView view;
    EXPECT_FALSE(cam.buildView(view));
    EXPECT_FALSE(view.valid);
    EXPECT_FALSE(view.open);
}

TEST_F(ImageTest, ImagesThatFailVerification) {
    const struct {
        Break brk;
        uint64_t size;  // what verifyImage gets to read
    } cases[] = {
        {Break::BadMzHeader, 0},
        {Break::BadPeSignature, 0},
        {Break::SmallImage, 0x7F00000},
        {Break::WrongFingerprint, ImageLayout::kImageSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.brk));
        image.setBreak(c.brk);
        NativeMapCam cam;
        cam.init(image.base(), ImageLayout::kGameBuild);
        EXPECT_FALSE(cam.verified);
        EXPECT_EQ(cam.imageSize, c.size);
        EXPECT_EQ(log.countContaining("verified=0"), 1u);
        MapView view;
        EXPECT_FALSE(cam.buildView(view));
        EXPECT_FALSE(view.valid);
        log.clear();
    }
}

TEST_F(ImageTest, VerifyingUnmappedMemoryIsFalse) {
    NativeMapCam cam;
    uint64_t size = 7;
    EXPECT_FALSE(cam.verifyImage(image.unmappedAddress(), size));
    EXPECT_EQ(size, 7u);
}

TEST_F(ImageTest, ReadsEveryFieldTheWriterStored) {
    image.setCursor(100.5f, -200.25f);
    image.setDimmed(true);
    NativeMapCam cam;
    CameraSnapshot s;
    ASSERT_TRUE(cam.readCamera(image.base(), s));
    EXPECT_TRUE(s.managerActive);
    ASSERT_TRUE(s.cameraFound);
    EXPECT_TRUE(s.dimmed);
    EXPECT_FALSE(s.flag);
    EXPECT_EQ(s.mapManager, image.mapManager());
    EXPECT_EQ(s.mapCamera, image.camera());
    EXPECT_EQ(s.viewportContext, image.viewportContext());
    EXPECT_EQ(s.viewportWidth, 1920.0f);
    EXPECT_EQ(s.viewportHeight, 1080.0f);
    EXPECT_EQ(s.centerX, frame.centerAndZ[0]);
    EXPECT_EQ(s.centerY, frame.centerAndZ[1]);
    EXPECT_EQ(s.z, frame.centerAndZ[2]);
    EXPECT_EQ(s.zoom, 1.5f);
    EXPECT_EQ(s.extra, 1.0f);
    EXPECT_EQ(s.cursorX, 100.5f);
    EXPECT_EQ(s.cursorY, -200.25f);
    EXPECT_EQ(std::memcmp(s.matrices, frame.matrices, sizeof s.matrices), 0);
}

TEST_F(ImageTest, EachBrokenCheckEndsTheReadAsExpected) {
    enum Expect { Fails, Inactive, NoCamera, MainCamera };
    const struct {
        Break brk;
        Expect expect;
    } cases[] = {
        {Break::ManagerPointerNull, Fails},
        {Break::ManagerInactive, Inactive},
        {Break::RegistryPointerNull, NoCamera},
        {Break::RegistryCountZero, NoCamera},
        {Break::RegistryCountTooLarge, NoCamera},
        {Break::BucketsMisaligned, NoCamera},
        {Break::WrongKey, NoCamera},
        {Break::ChainTooLong, NoCamera},
        {Break::ChainAtLimit, MainCamera},
        {Break::ListValueMisaligned, NoCamera},
        {Break::CameraMisaligned, NoCamera},
        {Break::CameraFirstWordNull, NoCamera},
        {Break::CameraStateBit400, NoCamera},
        {Break::CameraFlagByte, NoCamera},
        {Break::ViewportPointerNull, NoCamera},
        {Break::ViewportInactive, NoCamera},
        {Break::ViewportWidth99, NoCamera},
        {Break::ViewportWidth16385, NoCamera},
        {Break::FirstCameraBit400, MainCamera},
        {Break::FirstCameraWidth99, MainCamera},
        {Break::None, MainCamera},
    };
    NativeMapCam cam;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.brk));
        image.setBreak(c.brk);
        CameraSnapshot s;
        const bool read = cam.readCamera(image.base(), s);
        EXPECT_EQ(read, c.expect != Fails);
        EXPECT_EQ(s.managerActive, c.expect == NoCamera || c.expect == MainCamera);
        EXPECT_EQ(s.cameraFound, c.expect == MainCamera);
        if (c.expect == MainCamera) {
            EXPECT_EQ(s.mapCamera, image.camera());
            EXPECT_NE(s.mapCamera, image.decoyCamera());
            EXPECT_EQ(s.centerX, frame.centerAndZ[0]);
        }
    }
}

TEST_F(ImageTest, AFaultAnywhereInTheWalkIsAFailedRead) {
    const Fault faults[] = {Fault::UnmappedCamera, Fault::UnmappedViewport,
                            Fault::UnmappedChainNode, Fault::DanglingRegistry,
                            Fault::DanglingManager};
    NativeMapCam cam;
    for (Fault fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault));
        image.setFault(fault);
        CameraSnapshot s;
        EXPECT_FALSE(cam.readCamera(image.base(), s));
        EXPECT_FALSE(s.cameraFound);
    }
    image.setFault(Fault::None);
    CameraSnapshot s;
    EXPECT_TRUE(cam.readCamera(image.base(), s));
    EXPECT_TRUE(s.cameraFound);
}

// Changes one matrix value after chosen copies of the matrices, as a game thread would between
// the reader's two copies.
struct TearingObserver {
    uint64_t matrixAddress = 0;
    int copies = 0;
    int tearUntilCopy = 1 << 30;
    standin::ModuleImage* image = nullptr;

    static void onCopy(uint64_t source, size_t, void* context) {
        auto* self = static_cast<TearingObserver*>(context);
        if (source != self->matrixAddress) {
            return;
        }
        ++self->copies;
        if (self->copies <= self->tearUntilCopy) {
            uint32_t value = 0;
            std::memcpy(&value, reinterpret_cast<const void*>(source), 4);
            self->image->store32(source, value + 1);
        }
    }
};

// One readCamera while the observer tears the copies up to `tearUntilCopy`; returns the number
// of matrix copies made.
int readWithTears(standin::ModuleImage& image, int tearUntilCopy, bool& read, CameraSnapshot& s) {
    TearingObserver observer;
    observer.matrixAddress = image.viewportContext() + ImageLayout::kMatrix[0];
    observer.image = &image;
    observer.tearUntilCopy = tearUntilCopy;
    platform::setGuardedCopyObserver(&TearingObserver::onCopy, &observer);
    NativeMapCam cam;
    read = cam.readCamera(image.base(), s);
    platform::setGuardedCopyObserver(nullptr, nullptr);
    return observer.copies;
}

TEST_F(ImageTest, MatricesThatChangeBetweenEveryTwoCopiesGiveNoCamera) {
    bool read = false;
    CameraSnapshot s;
    EXPECT_EQ(readWithTears(image, 1 << 30, read, s), 16);  // eight double reads
    EXPECT_TRUE(read);
    EXPECT_TRUE(s.managerActive);
    EXPECT_FALSE(s.cameraFound);
}

TEST_F(ImageTest, ATearOnTheFirstAttemptsIsRetried) {
    bool read = false;
    CameraSnapshot s;
    // The seventh double read is torn, the eighth agrees.
    EXPECT_EQ(readWithTears(image, 13, read, s), 16);
    EXPECT_TRUE(read);
    ASSERT_TRUE(s.cameraFound);
    float stored = 0;
    ASSERT_TRUE(
        platform::guardedMemoryCopy(image.viewportContext() + ImageLayout::kMatrix[0], &stored, 4));
    EXPECT_EQ(s.matrices[0][0], stored);
    EXPECT_NE(stored, frame.matrices[0][0]);
}

TEST_F(ImageTest, SnapshotRegionsCopiesTheFoundObjects) {
    NativeMapCam cam;
    cam.init(image.base(), ImageLayout::kGameBuild);
    std::vector<uint8_t> cameraBytes(4096);
    std::vector<uint8_t> managerBytes(4096);
    EXPECT_FALSE(cam.snapshotRegions(cameraBytes.data(), managerBytes.data(), 4096));

    MapView view;
    ASSERT_TRUE(cam.buildView(view));
    EXPECT_EQ(cam.mapCameraAddress, image.camera());
    EXPECT_EQ(cam.mapManagerAddress, image.mapManager());
    ASSERT_TRUE(cam.snapshotRegions(cameraBytes.data(), managerBytes.data(), 4096));
    float centerX = 0;
    std::memcpy(&centerX, cameraBytes.data() + ImageLayout::kCameraCenterX, 4);
    EXPECT_EQ(centerX, frame.centerAndZ[0]);
    EXPECT_EQ(managerBytes[ImageLayout::kManagerActive], 1);

    // The camera's page goes away after it was found.
    image.setReadable(image.camera(), 4096, false);
    EXPECT_FALSE(cam.snapshotRegions(cameraBytes.data(), managerBytes.data(), 4096));
    image.setReadable(image.camera(), 4096, true);
}

TEST(GuardedCopy, CopiesReadableAndRefusesUnreadableMemory) {
    standin::ModuleImage image;
    ASSERT_TRUE(image.create());
    NativeMapCam cam;
    uint16_t magic = 0;
    EXPECT_TRUE(cam.guardedCopy(image.base(), &magic, 2));
    EXPECT_EQ(magic, 0x5A4D);
    uint64_t word = 0;
    EXPECT_FALSE(cam.guardedCopy(image.unmappedAddress(), &word, 8));
    EXPECT_FALSE(cam.guardedCopy(0, &word, 8));
    // A copy that runs from the fingerprint's page into the never touched page after it.
    const uint64_t pageEnd = (image.base() + ImageLayout::kFingerprintOffset + 4096) & ~4095ull;
    EXPECT_TRUE(cam.guardedCopy(pageEnd - 8, &word, 8));
    EXPECT_FALSE(cam.guardedCopy(pageEnd - 4, &word, 8));
}

}  // namespace
}  // namespace kmap
