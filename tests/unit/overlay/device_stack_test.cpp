// The device stack and the draw-list replay, checked on the pixels of the presented frame. The
// headless shell of the native build has no pixels; there only the sizes are checked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "overlay/overlay_shell.h"
#include "ui/draw_list.h"

namespace kmap {
namespace {

class DeviceStack : public ::testing::Test {
protected:
    void SetUp() override {
        shell::enterOverlayThread();
        shellPtr = makeOverlayShell();
        ASSERT_TRUE(shell::registerOverlayClass(*shellPtr, nullptr));
        ASSERT_TRUE(shell::createOverlayWindow(*shellPtr, nullptr, 200, 120, nullptr));
    }
    void TearDown() override {
        shell::releaseDevice(*shellPtr);
        shell::destroyOverlayWindow(*shellPtr);
        shell::unregisterOverlayClass(*shellPtr, nullptr);
        shell::leaveOverlayThread();
    }
    bool hasLine(const std::string& text) const { return log.contains(text); }
    // Presents the list and returns the frame's pixels, or skips on a shell without pixels.
    bool present(const DrawList& list) {
        if (shell::drawAndPresent(*shellPtr, list) != FrameResult::Presented) {
            return false;
        }
        return shell::lastFramePixels(*shellPtr, pixels, width, height);
    }
    uint32_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    test::LogCapture log;
    OverlayShellPtr shellPtr;
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
};

const std::filesystem::path kAtlasFolder = std::filesystem::path(KMAP_FIXTURES) / "overlay";

TEST_F(DeviceStack, TinySizeIsRaisedTo64AndReleaseIsSafeTwice) {
    ASSERT_TRUE(shell::createDevice(*shellPtr, 10, 10, kAtlasFolder));
    const DeviceInfo info = shell::deviceInfo(*shellPtr);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 64);
    EXPECT_FLOAT_EQ(info.dpi, 96.0f);
    EXPECT_TRUE(info.canDraw);
    shell::releaseDevice(*shellPtr);
    shell::releaseDevice(*shellPtr);
    EXPECT_FALSE(shell::deviceInfo(*shellPtr).canDraw);
    EXPECT_TRUE(shell::resizeTarget(*shellPtr, 100, 100) == false);
}

TEST_F(DeviceStack, ReplaysShapesTextAndAtlasIntoPremultipliedPixels) {
    ASSERT_TRUE(shell::createDevice(*shellPtr, 200, 120, kAtlasFolder));
    DrawList list;
    list.fillCircle(30, 30, 12, colorOf(kCyan, 1.0f));
    list.fillRect(Rect{60, 10, 80, 30}, colorOf(kPink, 0.5f));
    list.text(u"WWWWWWWW", Rect{0, 60, 200, 90}, TextStyle::Title, colorOf(kWhite, 1.0f));
    // Atlas pixels 0..8 are opaque red, 8..16 blue at half alpha.
    list.bitmap(1, Rect{100, 10, 116, 26}, Rect{0, 0, 16, 16}, 1.0f);
    // The Gamersky "atlas" is not an image: its bitmap command draws nothing.
    list.bitmap(0, Rect{140, 10, 156, 26}, Rect{0, 0, 16, 16}, 1.0f);
    list.pushClip(Rect{0, 100, 10, 110});
    list.fillRect(Rect{0, 100, 200, 120}, colorOf(kWhite, 1.0f));
    list.popClip();
    if (!present(list)) {
        GTEST_SKIP() << "this shell keeps no pixels";
    }
    EXPECT_TRUE(hasLine("IconAtlasManager: gsAtlas=0 mgAtlas=1"));
    EXPECT_EQ(pixel(30, 30), 0xFF38E8FFu);  // BGRA in memory: opaque cyan
    EXPECT_EQ(pixel(2, 2), 0u);             // cleared to transparent
    const uint32_t pink = pixel(70, 20);    // premultiplied: every channel at most alpha
    EXPECT_NEAR(static_cast<int>(pink >> 24), 128, 2);
    EXPECT_NEAR(static_cast<int>((pink >> 16) & 0xFF), 128, 2);
    EXPECT_EQ(pixel(103, 18), 0xFFFF0000u);
    EXPECT_NEAR(static_cast<int>(pixel(112, 18) >> 24), 128, 2);
    EXPECT_EQ(pixel(148, 18), 0u);
    EXPECT_EQ(pixel(5, 105) >> 24, 0xFFu);
    EXPECT_EQ(pixel(50, 105), 0u);
    int textPixels = 0;
    for (int y = 60; y < 90; ++y) {
        for (int x = 0; x < 200; ++x) {
            textPixels += (pixel(x, y) >> 24) != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(textPixels, 50) << "no text drawn: no usable font family";
}

TEST_F(DeviceStack, MissingAtlasesLeaveAWorkingDevice) {
    ASSERT_TRUE(shell::createDevice(*shellPtr, 100, 100, kAtlasFolder / "missing"));
    EXPECT_EQ(shell::atlasMask(*shellPtr), 0u);
    DrawList list;
    list.bitmap(0, Rect{0, 0, 16, 16}, Rect{0, 0, 16, 16}, 1.0f);
    list.fillCircle(50, 50, 5, colorOf(kTeal, 1.0f));
    if (!present(list)) {
        GTEST_SKIP() << "this shell keeps no pixels";
    }
    EXPECT_TRUE(hasLine("IconAtlasManager: gsAtlas=0 mgAtlas=0"));
    EXPECT_EQ(pixel(50, 50), 0xFF38D9A9u);
}

// Counts the non-transparent pixels of the frame inside [x0, x1) x [y0, y1).
int inked(const std::vector<uint32_t>& pixels, int width, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            count += (pixels[static_cast<size_t>(y) * width + x] >> 24) != 0 ? 1 : 0;
        }
    }
    return count;
}

// The single-line formats keep long text on its one line; the body format wraps it. (Where the
// cut at a character happens is DirectWrite's trimming, which Wine does not apply.)
TEST_F(DeviceStack, SingleLineFormatsDoNotWrapAndTheBodyDoes) {
    ASSERT_TRUE(shell::createDevice(*shellPtr, 200, 120, kAtlasFolder));
    DrawList list;
    list.text(u"wrap these words onto more lines", Rect{10, 4, 90, 24}, TextStyle::Label,
              colorOf(kWhite, 1.0f));
    list.text(u"wrap these words onto more lines", Rect{10, 52, 90, 118}, TextStyle::Body,
              colorOf(kWhite, 1.0f));
    if (!present(list)) {
        GTEST_SKIP() << "this shell keeps no pixels";
    }
    EXPECT_GT(inked(pixels, width, 10, 4, 90, 24), 50);
    EXPECT_EQ(inked(pixels, width, 0, 24, 200, 50), 0) << "a single-line format wrapped";
    int inkedRows = 0;
    for (int y = 52; y + 16 <= 118; y += 16) {
        inkedRows += inked(pixels, width, 10, y, 92, y + 16) > 10 ? 1 : 0;
    }
    EXPECT_GE(inkedRows, 3);
    EXPECT_EQ(inked(pixels, width, 94, 52, 200, 118), 0) << "the body ran past its width";
}

TEST_F(DeviceStack, RebuildingTheStackReloadsTheAtlases) {
    ASSERT_TRUE(shell::createDevice(*shellPtr, 100, 100, kAtlasFolder));
    ASSERT_TRUE(shell::createDevice(*shellPtr, 120, 100, kAtlasFolder));
    EXPECT_EQ(shell::deviceInfo(*shellPtr).width, 120);
    DrawList list;
    list.bitmap(1, Rect{0, 0, 16, 16}, Rect{0, 0, 16, 16}, 1.0f);
    if (!present(list)) {
        GTEST_SKIP() << "this shell keeps no pixels";
    }
    EXPECT_EQ(log.countContaining("IconAtlasManager: gsAtlas=0 mgAtlas=1"), 2u);
    EXPECT_EQ(shell::atlasMask(*shellPtr), 2u);
    EXPECT_EQ(pixel(3, 3), 0xFFFF0000u);
}

TEST_F(DeviceStack, ResizeKeepsDrawing) {
    ASSERT_TRUE(shell::createDevice(*shellPtr, 100, 100, kAtlasFolder));
    DrawList list;
    list.fillCircle(280, 140, 5, colorOf(kCyan, 1.0f));
    list.fillCircle(50, 50, 5, colorOf(kPink, 1.0f));
    // The same list before and after the resize: the second frame must not be skipped as
    // unchanged, it has a larger target to fill.
    const bool pixelsKept = present(list);
    ASSERT_TRUE(shell::resizeTarget(*shellPtr, 300, 150));
    EXPECT_EQ(shell::deviceInfo(*shellPtr).width, 300);
    EXPECT_EQ(shell::deviceInfo(*shellPtr).height, 150);
    if (!pixelsKept || !present(list)) {
        GTEST_SKIP() << "this shell keeps no pixels";
    }
    EXPECT_EQ(width, 300);
    EXPECT_EQ(pixel(280, 140), 0xFF38E8FFu);
}

}  // namespace
}  // namespace kmap
