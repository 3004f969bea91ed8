// The two renderers of the layered presentation, Direct2D and the CPU renderer, replay the same
// draw lists (pins in every state, panels, texts of every style, clips, each primitive) and
// must give the same picture within a tolerance, over the pixels either of them drew: on average
// at most kMeanTolerance levels per channel of 255, and at most kFarShare of the pixels more
// than kFar levels off in a channel. Nearly all of the difference lies on the edges: Wine's
// Direct2D draws circles and lines without anti-aliasing on this kind of device, and glyphs
// are rasterised apart (measured: 2.4 levels for texts and panels, 7 for pins, 10 for the
// primitives; 4 to 7 % of the drawn pixels far off). The headless shell of the native
// build has no pixels: there the test is skipped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "overlay/overlay_shell.h"
#include "ui/draw_list.h"

namespace kmap {
namespace {

constexpr double kMeanTolerance = 12.0;
constexpr int kFar = 64;
constexpr double kFarShare = 0.10;
constexpr int kWidth = 480;
constexpr int kHeight = 320;

const std::filesystem::path kAtlasFolder = std::filesystem::path(KMAP_FIXTURES) / "overlay";

void pins(DrawList& list) {
    const Rect icon{0, 0, 16, 16};
    const uint8_t states[] = {0,
                              kPinIcon,
                              kPinCollected,
                              kPinIcon | kPinCollected,
                              kPinIcon | kPinHighlighted,
                              kPinIcon | kPinCollected | kPinHighlighted};
    float x = 30.0f;
    for (const uint8_t flags : states) {
        list.pin(x, 40.0f, 12.0f, colorOf(0x44AAFF, 0.94f), flags, 1, icon);
        list.pin(x + 0.3f, 90.7f, 8.5f, colorOf(0xFF8844, 0.5f), flags, 1, icon);
        x += 60.0f;
    }
}

void panels(DrawList& list) {
    list.fillRoundedRect(Rect{10, 130, 230, 300}, 10, colorOf(11, 16, 28, 0.94f));
    list.strokeRoundedRect(Rect{10, 130, 230, 300}, 10, colorOf(kCyan, 0.9f), 1.2f);
    list.text(u"COLLECTION TRACKER", Rect{22, 136, 220, 152}, TextStyle::Title,
              colorOf(kCyan, 1.0f));
    list.text(u"3 left · 4/7 collected", Rect{22, 152, 220, 170}, TextStyle::Centered,
              colorOf(kWhite, 1.0f));
    list.text(u"Group A", Rect{44, 172, 220, 192}, TextStyle::Label, colorOf(232, 238, 248, 1.0f));
    list.text(u"small print", Rect{44, 192, 220, 208}, TextStyle::Small, colorOf(kWhite, 0.8f));
    list.fillRect(Rect{44, 210, 220, 212}, colorOf(43, 56, 80, 0.9f));
    list.fillRect(Rect{44, 210, 120.5f, 212}, colorOf(kTeal, 1.0f));
    list.fillRoundedRect(Rect{30, 220, 110, 244}, 6, colorOf(22, 29, 45, 0.92f));
    list.strokeRoundedRect(Rect{30, 220, 110, 244}, 6, colorOf(43, 56, 80, 0.9f), 1.0f);
    list.text(u"Button", Rect{30, 220, 110, 244}, TextStyle::Button, colorOf(200, 214, 234, 0.95f));
    list.pushClip(Rect{20, 250, 220, 290});
    list.text(u"A body text that wraps over more than one line and is clipped at the bottom",
              Rect{24, 250, 210, 320}, TextStyle::Body, colorOf(kWhite, 1.0f));
    list.popClip();
}

void primitives(DrawList& list) {
    list.fillCircle(290, 170, 22, colorOf(kPink, 0.8f));
    list.strokeCircle(350, 170, 20, colorOf(kCyan, 1.0f), 2.2f);
    list.fillRect(Rect{390, 150, 430.5f, 190.5f}, colorOf(kWhite, 0.6f));
    list.strokeRect(Rect{440, 150, 470, 190}, colorOf(kTeal, 1.0f), 1.5f);
    list.line(260, 210, 470, 230, colorOf(kWhite, 1.0f), 1.4f);
    list.line(260, 240, 300, 300, colorOf(kPink, 1.0f), 3.0f);
    list.bitmap(1, Rect{320, 240, 352, 272}, Rect{0, 0, 16, 16}, 1.0f);
    list.bitmap(1, Rect{370, 240.5f, 394, 264.5f}, Rect{0, 0, 16, 16}, 0.6f);
    // Nested clips: only the overlap of the two rectangles is filled.
    list.pushClip(Rect{410, 240, 470, 300});
    list.pushClip(Rect{380.4f, 270.6f, 450.5f, 320});
    list.fillCircle(430, 280, 40, colorOf(kCyan, 1.0f));
    list.popClip();
    list.popClip();
}

class RendererAgreement : public ::testing::Test {
protected:
    void SetUp() override {
        shell::enterOverlayThread();
        shellPtr = makeOverlayShell();
        ASSERT_TRUE(shell::registerOverlayClass(*shellPtr, nullptr));
        ASSERT_TRUE(shell::createOverlayWindow(*shellPtr, nullptr, kWidth, kHeight, nullptr));
    }
    void TearDown() override {
        shell::releaseDevice(*shellPtr);
        shell::destroyOverlayWindow(*shellPtr);
        shell::unregisterOverlayClass(*shellPtr, nullptr);
        shell::leaveOverlayThread();
    }
    // The list drawn by one renderer, or false where the shell keeps no pixels.
    bool draw(bool direct2d, const DrawList& list, std::vector<uint32_t>& out) {
        shell::setLayeredDirect2d(*shellPtr, direct2d);
        if (!shell::createDevice(*shellPtr, kWidth, kHeight, kAtlasFolder) ||
            shell::drawAndPresent(*shellPtr, list) != FrameResult::Presented) {
            return false;
        }
        int width = 0;
        int height = 0;
        return shell::lastFramePixels(*shellPtr, out, width, height) && width == kWidth &&
               height == kHeight;
    }

    OverlayShellPtr shellPtr;
};

TEST_F(RendererAgreement, BothRenderersDrawTheSamePictureWithinTheTolerance) {
    struct Case {
        const char* name;
        void (*add)(DrawList&);
    };
    const Case cases[] = {
        {"pins", pins}, {"panels and texts", panels}, {"primitives, bitmaps, clips", primitives}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        c.add(list);
        std::vector<uint32_t> direct2d;
        std::vector<uint32_t> cpu;
        if (!draw(true, list, direct2d) || !draw(false, list, cpu)) {
            GTEST_SKIP() << "this shell keeps no pixels";
        }
        long total = 0;
        long far = 0;
        long inked = 0;
        for (size_t i = 0; i < cpu.size(); ++i) {
            if (cpu[i] == 0 && direct2d[i] == 0) {
                continue;  // the empty frame around the drawing does not dilute the figures
            }
            ++inked;
            int largest = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = std::abs(static_cast<int>((cpu[i] >> shift) & 0xFF) -
                                       static_cast<int>((direct2d[i] >> shift) & 0xFF));
                total += d;
                largest = std::max(largest, d);
            }
            far += largest > kFar ? 1 : 0;
        }
        const double mean = static_cast<double>(total) / (static_cast<double>(inked) * 4);
        const double farShare = static_cast<double>(far) / static_cast<double>(inked);
        std::printf(
            "%s: mean difference %.3f levels per channel, %.4f of the pixels more than "
            "%d levels off, %ld pixels drawn by either\n",
            c.name, mean, farShare, kFar, inked);
        EXPECT_GT(inked, 2000) << "(almost) nothing drawn: no comparison";
        EXPECT_LE(mean, kMeanTolerance);
        EXPECT_LE(farShare, kFarShare);
    }
}

}  // namespace
}  // namespace kmap
