// The CPU replay of the draw list, checked on its pixels.

#include "overlay/cpu_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace kmap {
namespace {

class CpuReplay : public ::testing::Test {
protected:
    void render(const DrawList& list, float scale = 1.0f, TextImageSource* texts = nullptr) {
        pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0xDEADBEEFu);
        renderer.render(list, pixels.data(), kWidth, kHeight, scale, texts);
    }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * kWidth + x]; }
    static int alpha(uint32_t pixel) { return static_cast<int>(pixel >> 24); }

    static constexpr int kWidth = 120;
    static constexpr int kHeight = 80;
    CpuRenderer renderer;
    std::vector<uint32_t> pixels;
};

TEST_F(CpuReplay, ShapesCoverTheirPixelsWithAntiAliasedEdges) {
    struct Case {
        const char* name;
        void (*add)(DrawList&);
        int x;
        int y;
        int lowAlpha;  // inclusive range of the pixel's alpha
        int highAlpha;
    };
    const Case cases[] = {
        {"disc centre", [](DrawList& l) { l.fillCircle(20, 20, 8, colorOf(kWhite, 1.0f)); }, 20, 20,
         255, 255},
        {"disc outside", [](DrawList& l) { l.fillCircle(20, 20, 8, colorOf(kWhite, 1.0f)); }, 29,
         20, 0, 0},
        {"disc edge", [](DrawList& l) { l.fillCircle(20.5f, 20.5f, 8, colorOf(kWhite, 1.0f)); }, 28,
         20, 100, 155},
        {"ring hole", [](DrawList& l) { l.strokeCircle(20, 20, 8, colorOf(kWhite, 1.0f), 2); }, 20,
         20, 0, 0},
        {"ring line",
         [](DrawList& l) { l.strokeCircle(20.5f, 20.5f, 8, colorOf(kWhite, 1.0f), 2); }, 28, 20,
         255, 255},
        {"rect half pixel",
         [](DrawList& l) {
             l.fillRect(Rect{10.5f, 10, 20, 20}, colorOf(kWhite, 1.0f));
         },
         10, 15, 120, 135},
        {"rect inside",
         [](DrawList& l) {
             l.fillRect(Rect{10.5f, 10, 20, 20}, colorOf(kWhite, 1.0f));
         },
         19, 19, 255, 255},
        {"rect right end",
         [](DrawList& l) {
             l.fillRect(Rect{10.5f, 10, 20, 20}, colorOf(kWhite, 1.0f));
         },
         20, 15, 0, 0},
        {"frame border",
         [](DrawList& l) {
             l.strokeRect(Rect{10, 10, 40, 30}, colorOf(kWhite, 1.0f), 2);
         },
         10, 20, 255, 255},
        {"frame inside",
         [](DrawList& l) {
             l.strokeRect(Rect{10, 10, 40, 30}, colorOf(kWhite, 1.0f), 2);
         },
         25, 20, 0, 0},
        {"rounded corner cut",
         [](DrawList& l) {
             l.fillRoundedRect(Rect{10, 10, 50, 40}, 8, colorOf(kWhite, 1.0f));
         },
         10, 10, 0, 0},
        {"rounded edge",
         [](DrawList& l) {
             l.fillRoundedRect(Rect{10, 10, 50, 40}, 8, colorOf(kWhite, 1.0f));
         },
         10, 25, 255, 255},
        {"rounded outline",
         [](DrawList& l) {
             l.strokeRoundedRect(Rect{10, 10, 50, 40}, 8, colorOf(kWhite, 1.0f), 2);
         },
         30, 25, 0, 0},
        {"rounded outline top",
         [](DrawList& l) {
             l.strokeRoundedRect(Rect{10.5f, 10.5f, 50, 40}, 8, colorOf(kWhite, 1.0f), 2);
         },
         30, 10, 255, 255},
        {"line middle", [](DrawList& l) { l.line(10, 50.5f, 60, 50.5f, colorOf(kWhite, 1.0f), 3); },
         35, 50, 255, 255},
        {"line beyond its flat end",
         [](DrawList& l) { l.line(10, 50.5f, 60, 50.5f, colorOf(kWhite, 1.0f), 3); }, 61, 50, 0, 0},
        {"diagonal line", [](DrawList& l) { l.line(0, 0, 79, 79, colorOf(kWhite, 1.0f), 2); }, 40,
         40, 255, 255},
        {"diagonal line off", [](DrawList& l) { l.line(0, 0, 79, 79, colorOf(kWhite, 1.0f), 2); },
         44, 40, 0, 0},
    };
    for (const Case& c : cases) {
        DrawList list;
        c.add(list);
        render(list);
        const int a = alpha(at(c.x, c.y));
        EXPECT_GE(a, c.lowAlpha) << c.name;
        EXPECT_LE(a, c.highAlpha) << c.name;
        EXPECT_EQ(at(0, kHeight - 1), 0u) << c.name << ": the frame starts transparent";
    }
}

TEST_F(CpuReplay, ColoursArePremultipliedAndBlendSourceOver) {
    DrawList list;
    list.fillRect(Rect{0, 0, 10, 10}, colorOf(kCyan, 1.0f));
    list.fillRect(Rect{20, 0, 30, 10}, colorOf(0xFF0000, 0.5f));
    list.fillRect(Rect{20, 0, 30, 10}, colorOf(0x0000FF, 0.5f));
    render(list);
    EXPECT_EQ(at(5, 5), 0xFF38E8FFu);
    // Blue at half over red at half: alpha 0.75, red 0.25, blue 0.5 (premultiplied).
    const uint32_t mixed = at(25, 5);
    EXPECT_NEAR(static_cast<int>(mixed >> 24), 191, 1);
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 64, 1);
    EXPECT_EQ(static_cast<int>((mixed >> 8) & 0xFF), 0);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 128, 1);
}

TEST_F(CpuReplay, ClipsNestAlignToPixelCentresAndSurviveUnbalancedPops) {
    DrawList list;
    list.popClip();  // nothing to pop
    list.pushClip(Rect{10.4f, 10, 50, 50});
    list.pushClip(Rect{0, 0, 30.6f, 30});
    list.fillRect(Rect{0, 0, 120, 80}, colorOf(kWhite, 1.0f));
    list.popClip();
    list.fillRect(Rect{0, 60, 120, 80}, colorOf(kWhite, 1.0f));  // only the outer clip: none
    list.popClip();
    list.fillRect(Rect{100, 70, 110, 80}, colorOf(kWhite, 1.0f));
    list.pushClip(Rect{0, 0, 5, 5});  // left open at the end
    render(list);
    EXPECT_EQ(at(9, 20), 0u);
    EXPECT_EQ(alpha(at(10, 20)), 255);
    EXPECT_EQ(alpha(at(30, 20)), 255);
    EXPECT_EQ(at(31, 20), 0u);
    EXPECT_EQ(at(20, 30), 0u);
    EXPECT_EQ(at(20, 65), 0u);
    EXPECT_EQ(alpha(at(105, 75)), 255);
}

TEST_F(CpuReplay, BitmapsSampleTheirSourceRectangleWithOpacity) {
    PixelImage atlas;
    atlas.width = 16;
    atlas.height = 8;
    atlas.pixels.assign(16 * 8, 0xFFFF0000u);  // opaque red, the right half blue
    for (int y = 0; y < 8; ++y) {
        for (int x = 8; x < 16; ++x) {
            atlas.pixels[static_cast<size_t>(y) * 16 + x] = 0xFF0000FFu;
        }
    }
    renderer.setAtlas(1, &atlas);
    DrawList list;
    list.bitmap(1, Rect{10, 10, 26, 26}, Rect{8, 0, 16, 8}, 1.0f);  // blue, scaled up twice
    list.bitmap(1, Rect{40, 10, 48, 18}, Rect{0, 0, 8, 8}, 0.5f);
    list.bitmap(0, Rect{60, 10, 76, 26}, Rect{0, 0, 8, 8}, 1.0f);  // no Gamersky atlas
    render(list);
    EXPECT_EQ(at(11, 11), 0xFF0000FFu);  // no red bleeds in from outside the source
    EXPECT_EQ(at(25, 25), 0xFF0000FFu);
    EXPECT_EQ(at(26, 18), 0u);
    EXPECT_NEAR(static_cast<int>(at(44, 14) >> 24), 128, 1);
    EXPECT_NEAR(static_cast<int>((at(44, 14) >> 16) & 0xFF), 128, 1);
    EXPECT_EQ(at(68, 18), 0u);
}

// Sum of absolute channel differences over the frame, and the largest single one.
struct Difference {
    long total = 0;
    int largest = 0;
};
Difference compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    Difference difference;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                   static_cast<int>((b[i] >> shift) & 0xFF));
            difference.total += d;
            difference.largest = std::max(difference.largest, d);
        }
    }
    return difference;
}

TEST_F(CpuReplay, PinSpritesMatchThePinsShapesAndAreKeptPerKind) {
    PixelImage atlas;
    atlas.width = 8;
    atlas.height = 8;
    atlas.pixels.assign(64, 0xFF40C020u);
    renderer.setAtlas(0, &atlas);
    DrawList pins;
    const uint8_t states[] = {0, kPinIcon, kPinCollected, kPinIcon | kPinHighlighted,
                              kPinIcon | kPinCollected | kPinHighlighted};
    float x = 14.0f;
    for (uint8_t flags : states) {
        pins.pin(x, 20.0f, 9.5f, colorOf(0x44AAFF, 0.94f), flags, 0, Rect{0, 0, 8, 8});
        pins.pin(x + 0.5f, 50.5f, 9.5f, colorOf(0x44AAFF, 0.94f), flags, 0, Rect{0, 0, 8, 8});
        x += 22.0f;
    }
    DrawList shapes;
    for (const DrawCommand& command : pins.commands()) {
        expandPin(command, shapes);
    }
    render(shapes);
    const std::vector<uint32_t> direct = pixels;
    render(pins);
    // At positions on the sprites' half-pixel grid the two pictures are the same up to rounding.
    const Difference difference = compare(direct, pixels);
    EXPECT_LE(difference.largest, 3);
    EXPECT_GT(alpha(at(14, 20)), 200);
    EXPECT_EQ(renderer.spriteCount(), 10u);  // five states, two phases each

    render(pins);  // drawn again from the kept sprites
    EXPECT_EQ(renderer.spriteCount(), 10u);
    DrawList many;
    for (size_t i = 0; i < CpuRenderer::kMaxSprites + 10; ++i) {
        many.pin(20, 20, 5.0f + static_cast<float>(i) / 8.0f, colorOf(kCyan, 1.0f), 0, 0, Rect{});
    }
    render(many);
    EXPECT_LE(renderer.spriteCount(), CpuRenderer::kMaxSprites);
}

TEST_F(CpuReplay, PinsOffTheHalfPixelGridStayWithinAQuarterPixel) {
    DrawList pins;
    pins.pin(30.3f, 30.2f, 10.0f, colorOf(kCyan, 1.0f), 0, 0, Rect{});
    DrawList shapes;
    expandPin(pins.commands()[0], shapes);
    render(shapes);
    const std::vector<uint32_t> direct = pixels;
    render(pins);
    const Difference difference = compare(direct, pixels);
    // A quarter pixel shifts the edge of each disc by a quarter of its coverage.
    EXPECT_LE(difference.largest, 70);
    EXPECT_LT(static_cast<double>(difference.total) / (kWidth * kHeight * 4), 1.0);
}

class FakeTexts final : public TextImageSource {
public:
    const TextImage* textImage(const DrawCommand& command, std::u16string_view text,
                               float scale) override {
        seen.emplace_back(text);
        scales.push_back(scale);
        image.left = -2;
        image.top = 3;
        image.image.width = 40;
        image.image.height = 4;
        image.image.pixels.assign(160, command.color.a >= 1.0f ? 0xFFFFFFFFu : 0x80808080u);
        return &image;
    }
    TextImage image;
    std::vector<std::u16string> seen;
    std::vector<float> scales;
};

TEST_F(CpuReplay, TextsBlitTheirImageAtTheLayoutAndClipWhenAsked) {
    FakeTexts texts;
    DrawList list;
    list.text(u"Free", Rect{10, 10, 30, 20}, TextStyle::Label, colorOf(kWhite, 1.0f));
    list.text(u"Clipped", Rect{10, 40, 30, 50}, TextStyle::Label, colorOf(kWhite, 1.0f), kTextClip);
    list.text(u"", Rect{10, 60, 30, 70}, TextStyle::Label, colorOf(kWhite, 1.0f));
    render(list, 1.0f, &texts);
    ASSERT_EQ(texts.seen.size(), 2u);  // an empty text asks for nothing
    EXPECT_EQ(texts.seen[1], u"Clipped");
    EXPECT_EQ(at(7, 13), 0u);
    EXPECT_EQ(at(8, 13), 0xFFFFFFFFu);
    EXPECT_EQ(at(47, 16), 0xFFFFFFFFu);  // unclipped, it reaches past its layout
    EXPECT_EQ(at(8, 43), 0u);            // clipped to 10..30
    EXPECT_EQ(at(10, 43), 0xFFFFFFFFu);
    EXPECT_EQ(at(30, 43), 0u);

    texts.seen.clear();
    render(list, 1.5f, &texts);
    EXPECT_FLOAT_EQ(texts.scales.back(), 1.5f);
    EXPECT_EQ(at(13, 18), 0xFFFFFFFFu);  // layout corner (15, 15), image 2 left and 3 down
    EXPECT_EQ(at(12, 18), 0u);
}

TEST_F(CpuReplay, ScaleMapsDipsToPixelsAndBadInputDrawsNothing) {
    DrawList list;
    list.fillRect(Rect{10, 10, 20, 20}, colorOf(kWhite, 1.0f));
    render(list, 2.0f);
    EXPECT_EQ(alpha(at(39, 39)), 255);
    EXPECT_EQ(at(40, 40), 0u);
    EXPECT_EQ(at(19, 19), 0u);

    DrawList bad;
    const float nan = std::nanf("");
    bad.fillCircle(nan, 10, 5, colorOf(kWhite, 1.0f));
    bad.fillRect(Rect{nan, 0, 10, 10}, colorOf(kWhite, 1.0f));
    bad.fillRect(Rect{-1e30f, -1e30f, 1e30f, 1e30f}, colorOf(kWhite, 0.0f));
    bad.line(5, 5, 5, 5, colorOf(kWhite, 1.0f), 3);
    bad.pin(nan, 10, 8, colorOf(kWhite, 1.0f), 0, 0, Rect{});
    bad.bitmap(1, Rect{0, 0, 10, 10}, Rect{0, 0, 4, 4}, 1.0f);  // no atlas set
    render(bad);
    EXPECT_EQ(renderer.spriteCount(), 0u);
    EXPECT_EQ(at(10, 10), 0u);
    render(list, nan);
    EXPECT_EQ(at(15, 15), 0u);

    DrawList huge;
    huge.pin(30, 30, 500.0f, colorOf(kWhite, 1.0f), 0, 0, Rect{});
    render(huge);
    EXPECT_EQ(renderer.spriteCount(), 0u);  // drawn shape by shape, no huge sprite kept
    EXPECT_GT(alpha(at(100, 70)), 200);
}

}  // namespace
}  // namespace kmap
