#include "icons.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kmap::worldgen {
namespace {

// 5 x 7 capital letters, one 5-bit row mask per line, bit 4 the leftmost column.
constexpr std::uint8_t kGlyphs[26][7] = {
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},  // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // X
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04},  // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // Z
};

// Distance-like test: is the point (cell coordinates, centre 0,0, unit = half the badge)
// inside the shape?
bool insideShape(IconShape shape, double x, double y) {
    const double ax = std::abs(x);
    const double ay = std::abs(y);
    switch (shape) {
        case IconShape::Circle:
            return x * x + y * y <= 1.0;
        case IconShape::RoundedSquare: {
            const double r = 0.35;
            const double qx = std::max(ax - (0.9 - r), 0.0);
            const double qy = std::max(ay - (0.9 - r), 0.0);
            return ax <= 0.9 && ay <= 0.9 && qx * qx + qy * qy <= r * r;
        }
        case IconShape::Capsule: {
            const double qx = std::max(ax - 0.28, 0.0);
            return ay <= 0.72 && qx * qx + ay * ay <= 0.72 * 0.72;
        }
        case IconShape::Hexagon:
            return ay <= 0.87 && ax * 0.87 + ay * 0.5 <= 0.87;
        case IconShape::Shield:
            return ax <= 0.85 && y >= -0.9 &&
                   (y <= 0.25 || ax * ax + (y - 0.25) * (y - 0.25) * 1.6 <= 0.72);
        case IconShape::Octagon:
            return ax <= 0.92 && ay <= 0.92 && ax + ay <= 1.3;
        case IconShape::Square:
            return ax <= 0.86 && ay <= 0.86;
    }
    return false;
}

struct Pixel {
    double r, g, b, a;  // premultiplied while compositing
};

void over(Pixel& dst, double r, double g, double b, double a) {
    dst.r = r * a + dst.r * (1.0 - a);
    dst.g = g * a + dst.g * (1.0 - a);
    dst.b = b * a + dst.b * (1.0 - a);
    dst.a = a + dst.a * (1.0 - a);
}

void drawIcon(std::vector<Pixel>& px, int stride, int ox, int oy, const IconSpec& icon) {
    const double cr = ((icon.color >> 16) & 0xff) / 255.0;
    const double cg = ((icon.color >> 8) & 0xff) / 255.0;
    const double cb = (icon.color & 0xff) / 255.0;
    constexpr int kSamples = 4;
    const double half = kIconSize / 2.0;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            int outer = 0;
            int inner = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // y grows downwards in the image; shapes are defined with y up.
                    const double u = (x + (sx + 0.5) / kSamples - half) / (half - 0.5);
                    const double v = -(y + (sy + 0.5) / kSamples - half) / (half - 0.5);
                    outer += insideShape(icon.shape, u, v);
                    inner += insideShape(icon.shape, u * 1.14, v * 1.14);
                }
            }
            Pixel& p = px[std::size_t(oy + y) * stride + ox + x];
            const double n = kSamples * kSamples;
            over(p, 0.08, 0.09, 0.11, outer / n);  // dark rim
            over(p, cr, cg, cb, inner / n);
        }
    }
    // The code: two glyphs at twice their size, a dark shadow one pixel down-right.
    const int scale = 2;
    const int glyphW = 5 * scale;
    const int glyphH = 7 * scale;
    const int gap = 2;
    const int count = int(icon.code.size());
    const int textW = count * glyphW + (count - 1) * gap;
    const int tx = ox + (kIconSize - textW) / 2;
    const int ty = oy + (kIconSize - glyphH) / 2;
    // Dark letters on light badges, white ones on dark badges.
    const bool light = 0.299 * cr + 0.587 * cg + 0.114 * cb > 0.62;
    const double ink = light ? 0.07 : 1.0;
    const double shade = light ? 1.0 : 0.0;
    for (int pass = 0; pass < 2; ++pass) {
        const int shift = pass == 0 ? 1 : 0;
        for (int i = 0; i < count; ++i) {
            const char c = icon.code[std::size_t(i)];
            if (c < 'A' || c > 'Z') {
                continue;
            }
            const auto& g = kGlyphs[c - 'A'];
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (!(g[row] & (0x10 >> col))) {
                        continue;
                    }
                    for (int dy = 0; dy < scale; ++dy) {
                        for (int dx = 0; dx < scale; ++dx) {
                            const int X = tx + i * (glyphW + gap) + col * scale + dx + shift;
                            const int Y = ty + row * scale + dy + shift;
                            Pixel& p = px[std::size_t(Y) * stride + X];
                            if (pass == 0) {
                                over(p, shade, shade, shade, light ? 0.35 : 0.65);
                            } else {
                                over(p, ink, ink, ink, 1.0);
                            }
                        }
                    }
                }
            }
        }
    }
}

std::uint8_t toByte(double v) {
    return std::uint8_t(std::clamp(int(v * 255.0 + 0.5), 0, 255));
}

}  // namespace

std::uint32_t parseHexColor(const char* text) {
    if (text[0] == '#') {
        ++text;
    }
    return std::uint32_t(std::strtoul(text, nullptr, 16)) & 0xffffffu;
}

Atlas drawAtlas(const std::vector<IconSpec>& icons) {
    Atlas atlas;
    const int rows = std::max<int>(1, int((icons.size() + kAtlasColumns - 1) / kAtlasColumns));
    atlas.width = kAtlasColumns * kIconSize;
    atlas.height = rows * kIconSize;
    std::vector<Pixel> px(std::size_t(atlas.width) * atlas.height, Pixel{0, 0, 0, 0});
    for (std::size_t i = 0; i < icons.size(); ++i) {
        drawIcon(px, atlas.width, int(i % kAtlasColumns) * kIconSize,
                 int(i / kAtlasColumns) * kIconSize, icons[i]);
    }
    atlas.rgba.reserve(px.size() * 4);
    for (const Pixel& p : px) {
        // Back to straight alpha, as the atlas files are expected to hold.
        const double a = p.a;
        atlas.rgba.push_back(a > 0 ? toByte(p.r / a) : 0);
        atlas.rgba.push_back(a > 0 ? toByte(p.g / a) : 0);
        atlas.rgba.push_back(a > 0 ? toByte(p.b / a) : 0);
        atlas.rgba.push_back(toByte(a));
    }
    return atlas;
}

}  // namespace kmap::worldgen
