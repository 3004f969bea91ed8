#include "overlay/cpu_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace kmap {

namespace {

using Canvas = CpuRenderer::Canvas;

// A colour premultiplied by its alpha, each component 0..255.
struct Paint {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

Paint paintOf(const Color& color) {
    const float a = std::clamp(color.a, 0.0f, 1.0f);
    return Paint{std::clamp(color.r, 0.0f, 1.0f) * a * 255.0f,
                 std::clamp(color.g, 0.0f, 1.0f) * a * 255.0f,
                 std::clamp(color.b, 0.0f, 1.0f) * a * 255.0f, a * 255.0f};
}

// Source over, premultiplied: the paint scaled by the pixel's coverage.
inline void blendPaint(uint32_t& pixel, const Paint& paint, float coverage) {
    const float alpha = paint.a * coverage;
    if (alpha <= 0.0f) {
        return;
    }
    const float keep = 1.0f - alpha / 255.0f;
    const float b = paint.b * coverage + static_cast<float>(pixel & 0xFF) * keep;
    const float g = paint.g * coverage + static_cast<float>((pixel >> 8) & 0xFF) * keep;
    const float r = paint.r * coverage + static_cast<float>((pixel >> 16) & 0xFF) * keep;
    const float a = alpha + static_cast<float>(pixel >> 24) * keep;
    auto byte = [](float value) { return static_cast<uint32_t>(std::min(value + 0.5f, 255.0f)); };
    pixel = byte(b) | (byte(g) << 8) | (byte(r) << 16) | (byte(a) << 24);
}

// Source over of one premultiplied pixel.
inline void blendPixel(uint32_t& pixel, uint32_t source) {
    const uint32_t alpha = source >> 24;
    if (alpha == 0) {
        return;
    }
    if (alpha == 255) {
        pixel = source;
        return;
    }
    const uint32_t keep = 255 - alpha;
    // Red and blue, then green and alpha, each pair in one multiply.
    uint32_t rb = (pixel & 0x00FF00FFu) * keep + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ga = ((pixel >> 8) & 0x00FF00FFu) * keep + 0x00800080u;
    ga = (ga + ((ga >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    pixel = source + (rb | ga);
}

inline float coverageOf(float distance) {
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// The overlap of pixel [p, p + 1) with [low, high).
inline float spanCoverage(float p, float low, float high) {
    return std::clamp(std::min(p + 1.0f, high) - std::max(p, low), 0.0f, 1.0f);
}

// The pixels that [left, right) x [top, bottom) (pixel units) may touch, clipped.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
};

PixelBox boxOf(const Canvas& canvas, float left, float top, float right, float bottom) {
    PixelBox box;
    if (!(left <= right) || !(top <= bottom)) {
        return box;  // also NaN
    }
    auto clampTo = [](float value, int low, int high) {
        return static_cast<int>(
            std::clamp(value, static_cast<float>(low), static_cast<float>(high)));
    };
    box.left = clampTo(std::floor(left) - 1.0f, canvas.clipLeft, canvas.clipRight);
    box.top = clampTo(std::floor(top) - 1.0f, canvas.clipTop, canvas.clipBottom);
    box.right = clampTo(std::ceil(right) + 1.0f, canvas.clipLeft, canvas.clipRight);
    box.bottom = clampTo(std::ceil(bottom) + 1.0f, canvas.clipTop, canvas.clipBottom);
    return box;
}

// Fills every pixel of the box with the paint scaled by coverage(x, y) at the pixel centre.
template <typename Coverage>
void fillBox(Canvas& canvas, const PixelBox& box, const Paint& paint, Coverage coverage) {
    if (box.empty() || paint.a <= 0.0f) {
        return;
    }
    for (int y = box.top; y < box.bottom; ++y) {
        uint32_t* row = canvas.pixels + static_cast<size_t>(y) * canvas.width;
        const float cy = static_cast<float>(y) + 0.5f;
        for (int x = box.left; x < box.right; ++x) {
            const float value = coverage(static_cast<float>(x) + 0.5f, cy);
            if (value > 0.0f) {
                blendPaint(row[x], paint, value);
            }
        }
    }
}

// Signed distance from a rounded rectangle (centre, half extents, corner radius).
inline float roundedRectDistance(float x, float y, float cx, float cy, float hx, float hy,
                                 float corner) {
    const float qx = std::abs(x - cx) - (hx - corner);
    const float qy = std::abs(y - cy) - (hy - corner);
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - corner;
}

void drawCircle(Canvas& canvas, const DrawCommand& command, float scale, bool stroke) {
    const float cx = command.x0 * scale;
    const float cy = command.y0 * scale;
    const float radius = std::max(command.radius, 0.0f) * scale;
    const float half = stroke ? std::max(command.strokeWidth, 0.0f) * scale * 0.5f : 0.0f;
    const float reach = radius + half;
    const PixelBox box = boxOf(canvas, cx - reach, cy - reach, cx + reach, cy + reach);
    const Paint paint = paintOf(command.color);
    if (stroke) {
        fillBox(canvas, box, paint, [=](float x, float y) {
            return coverageOf(std::abs(std::hypot(x - cx, y - cy) - radius) - half);
        });
    } else {
        fillBox(canvas, box, paint,
                [=](float x, float y) { return coverageOf(std::hypot(x - cx, y - cy) - radius); });
    }
}

void drawRoundedRect(Canvas& canvas, const DrawCommand& command, float scale, bool stroke) {
    const float left = std::min(command.x0, command.x1) * scale;
    const float right = std::max(command.x0, command.x1) * scale;
    const float top = std::min(command.y0, command.y1) * scale;
    const float bottom = std::max(command.y0, command.y1) * scale;
    const float cx = (left + right) * 0.5f;
    const float cy = (top + bottom) * 0.5f;
    const float hx = (right - left) * 0.5f;
    const float hy = (bottom - top) * 0.5f;
    const float corner = std::clamp(command.radius * scale, 0.0f, std::min(hx, hy));
    const float half = stroke ? std::max(command.strokeWidth, 0.0f) * scale * 0.5f : 0.0f;
    const PixelBox box = boxOf(canvas, left - half, top - half, right + half, bottom + half);
    const Paint paint = paintOf(command.color);
    if (stroke) {
        fillBox(canvas, box, paint, [=](float x, float y) {
            return coverageOf(std::abs(roundedRectDistance(x, y, cx, cy, hx, hy, corner)) - half);
        });
    } else {
        fillBox(canvas, box, paint, [=](float x, float y) {
            return coverageOf(roundedRectDistance(x, y, cx, cy, hx, hy, corner));
        });
    }
}

// The area of the pixel at (x, y) inside [left, right) x [top, bottom).
inline float boxCoverage(float x, float y, float left, float top, float right, float bottom) {
    return spanCoverage(x, left, right) * spanCoverage(y, top, bottom);
}

void drawRect(Canvas& canvas, const DrawCommand& command, float scale, bool stroke) {
    const float left = std::min(command.x0, command.x1) * scale;
    const float right = std::max(command.x0, command.x1) * scale;
    const float top = std::min(command.y0, command.y1) * scale;
    const float bottom = std::max(command.y0, command.y1) * scale;
    const Paint paint = paintOf(command.color);
    if (!stroke) {
        fillBox(canvas, boxOf(canvas, left, top, right, bottom), paint, [=](float x, float y) {
            return boxCoverage(x - 0.5f, y - 0.5f, left, top, right, bottom);
        });
        return;
    }
    // Mitred corners: the outer rectangle less the inner one.
    const float half = std::max(command.strokeWidth, 0.0f) * scale * 0.5f;
    const bool hollow = right - left > 2.0f * half && bottom - top > 2.0f * half;
    fillBox(canvas, boxOf(canvas, left - half, top - half, right + half, bottom + half), paint,
            [=](float x, float y) {
                const float px = x - 0.5f;
                const float py = y - 0.5f;
                const float outer =
                    boxCoverage(px, py, left - half, top - half, right + half, bottom + half);
                const float inner = hollow ? boxCoverage(px, py, left + half, top + half,
                                                         right - half, bottom - half)
                                           : 0.0f;
                return outer - inner;
            });
}

// A segment with flat ends, as wide as its stroke.
void drawLine(Canvas& canvas, const DrawCommand& command, float scale) {
    const float x0 = command.x0 * scale;
    const float y0 = command.y0 * scale;
    const float x1 = command.x1 * scale;
    const float y1 = command.y1 * scale;
    const float length = std::hypot(x1 - x0, y1 - y0);
    const float half = std::max(command.strokeWidth, 0.0f) * scale * 0.5f;
    if (!(length > 0.0f) || half <= 0.0f) {
        return;
    }
    const float ux = (x1 - x0) / length;
    const float uy = (y1 - y0) / length;
    const PixelBox box = boxOf(canvas, std::min(x0, x1) - half, std::min(y0, y1) - half,
                               std::max(x0, x1) + half, std::max(y0, y1) + half);
    fillBox(canvas, box, paintOf(command.color), [=](float x, float y) {
        const float along = (x - x0) * ux + (y - y0) * uy;
        const float across = std::abs((x - x0) * uy - (y - y0) * ux);
        const float du = std::max(-along, along - length);
        const float dv = across - half;
        const float ou = std::max(du, 0.0f);
        const float ov = std::max(dv, 0.0f);
        return coverageOf(std::sqrt(ou * ou + ov * ov) + std::min(std::max(du, dv), 0.0f));
    });
}

// Bilinear sample of premultiplied texels at texel coordinates (u, v), clamped to the texel
// centres of [left, right) x [top, bottom).
inline void sampleBilinear(const PixelImage& image, float u, float v, float left, float top,
                           float right, float bottom, float out[4]) {
    u = std::clamp(u, left + 0.5f, std::max(left + 0.5f, right - 0.5f)) - 0.5f;
    v = std::clamp(v, top + 0.5f, std::max(top + 0.5f, bottom - 0.5f)) - 0.5f;
    const int maxX = image.width - 1;
    const int maxY = image.height - 1;
    const int ix = std::clamp(static_cast<int>(std::floor(u)), 0, maxX);
    const int iy = std::clamp(static_cast<int>(std::floor(v)), 0, maxY);
    const int jx = std::min(ix + 1, maxX);
    const int jy = std::min(iy + 1, maxY);
    const float fx = std::clamp(u - static_cast<float>(ix), 0.0f, 1.0f);
    const float fy = std::clamp(v - static_cast<float>(iy), 0.0f, 1.0f);
    const uint32_t* pixels = image.pixels.data();
    const uint32_t p00 = pixels[static_cast<size_t>(iy) * image.width + ix];
    const uint32_t p10 = pixels[static_cast<size_t>(iy) * image.width + jx];
    const uint32_t p01 = pixels[static_cast<size_t>(jy) * image.width + ix];
    const uint32_t p11 = pixels[static_cast<size_t>(jy) * image.width + jx];
    const float w00 = (1.0f - fx) * (1.0f - fy);
    const float w10 = fx * (1.0f - fy);
    const float w01 = (1.0f - fx) * fy;
    const float w11 = fx * fy;
    for (int channel = 0; channel < 4; ++channel) {
        const int shift = channel * 8;
        out[channel] = static_cast<float>((p00 >> shift) & 0xFF) * w00 +
                       static_cast<float>((p10 >> shift) & 0xFF) * w10 +
                       static_cast<float>((p01 >> shift) & 0xFF) * w01 +
                       static_cast<float>((p11 >> shift) & 0xFF) * w11;
    }
}

void drawBitmap(Canvas& canvas, const DrawCommand& command, float scale, const PixelImage* atlas) {
    if (atlas == nullptr || atlas->width <= 0 || atlas->height <= 0 ||
        atlas->pixels.size() < static_cast<size_t>(atlas->width) * atlas->height) {
        return;
    }
    const float opacity = std::clamp(command.color.a, 0.0f, 1.0f);
    const float left = command.x0 * scale;
    const float top = command.y0 * scale;
    const float right = command.x1 * scale;
    const float bottom = command.y1 * scale;
    const Rect& source = command.source;
    if (!(right > left) || !(bottom > top) || opacity <= 0.0f) {
        return;
    }
    const float stepU = source.width() / (right - left);
    const float stepV = source.height() / (bottom - top);
    const PixelBox box = boxOf(canvas, left, top, right, bottom);
    for (int y = box.top; y < box.bottom; ++y) {
        uint32_t* row = canvas.pixels + static_cast<size_t>(y) * canvas.width;
        const float v = source.top + (static_cast<float>(y) + 0.5f - top) * stepV;
        const float rowCoverage = spanCoverage(static_cast<float>(y), top, bottom);
        for (int x = box.left; x < box.right; ++x) {
            const float coverage =
                rowCoverage * spanCoverage(static_cast<float>(x), left, right) * opacity;
            if (coverage <= 0.0f) {
                continue;
            }
            const float u = source.left + (static_cast<float>(x) + 0.5f - left) * stepU;
            float texel[4];
            sampleBilinear(*atlas, u, v, source.left, source.top, source.right, source.bottom,
                           texel);
            // The texel is premultiplied already: the paint is the texel, unscaled.
            blendPaint(row[x], Paint{texel[2], texel[1], texel[0], texel[3]}, coverage);
        }
    }
}

// Blends premultiplied pixels with their top-left corner at (left, top), inside the canvas's
// clip and `limit`.
void blitImage(Canvas& canvas, const uint32_t* pixels, int width, int height, int left, int top,
               const PixelBox& limit, const uint16_t* spans = nullptr) {
    const int x0 = std::max({left, canvas.clipLeft, limit.left});
    const int y0 = std::max({top, canvas.clipTop, limit.top});
    const int x1 = std::min({left + width, canvas.clipRight, limit.right});
    const int y1 = std::min({top + height, canvas.clipBottom, limit.bottom});
    for (int y = y0; y < y1; ++y) {
        const int sourceRow = y - top;
        int first = x0;
        int last = x1;
        if (spans != nullptr) {
            first = std::max(first, left + spans[sourceRow * 2]);
            last = std::min(last, left + spans[sourceRow * 2 + 1]);
        }
        uint32_t* row = canvas.pixels + static_cast<size_t>(y) * canvas.width;
        const uint32_t* from = pixels + static_cast<size_t>(sourceRow) * width - left;
        for (int x = first; x < last; ++x) {
            blendPixel(row[x], from[x]);
        }
    }
}

constexpr float kLargestSpriteRadius = 96.0f;  // pixels
constexpr PixelBox kNoLimit{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};

uint32_t byteOf(float value) {
    return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

uint32_t packedColor(const Color& color) {
    return byteOf(color.r) | (byteOf(color.g) << 8) | (byteOf(color.b) << 16) |
           (byteOf(color.a) << 24);
}

size_t CpuRenderer::SpriteKeyHash::operator()(const SpriteKey& key) const {
    uint64_t hash = 0xcbf29ce484222325ULL;
    auto mix = [&hash](uint32_t value) { hash = (hash ^ value) * 0x100000001b3ULL; };
    mix(key.color);
    mix(key.radius);
    mix(key.scale);
    for (float value : key.source) {
        mix(std::bit_cast<uint32_t>(value));
    }
    mix(static_cast<uint32_t>(key.flags) | (static_cast<uint32_t>(key.atlas) << 8) |
        (static_cast<uint32_t>(key.phase) << 16));
    return static_cast<size_t>(hash);
}

void CpuRenderer::setAtlas(int atlas, const PixelImage* image) {
    atlases[atlas == 1 ? 1 : 0] = image;
    sprites.clear();
}

void CpuRenderer::render(const DrawList& list, uint32_t* pixels, int width, int height, float scale,
                         TextImageSource* texts) {
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    std::memset(pixels, 0, static_cast<size_t>(width) * height * sizeof(uint32_t));
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        return;
    }
    Canvas canvas{pixels, width, height, 0, 0, width, height};
    clipStack.clear();
    for (const DrawCommand& command : list.commands()) {
        drawCommand(canvas, list, command, scale, texts);
    }
}

void CpuRenderer::drawCommand(Canvas& canvas, const DrawList& list, const DrawCommand& command,
                              float scale, TextImageSource* texts) {
    switch (command.kind) {
        case DrawKind::FillCircle:
        case DrawKind::StrokeCircle:
            drawCircle(canvas, command, scale, command.kind == DrawKind::StrokeCircle);
            break;
        case DrawKind::FillRoundedRect:
        case DrawKind::StrokeRoundedRect:
            drawRoundedRect(canvas, command, scale, command.kind == DrawKind::StrokeRoundedRect);
            break;
        case DrawKind::FillRect:
        case DrawKind::StrokeRect:
            drawRect(canvas, command, scale, command.kind == DrawKind::StrokeRect);
            break;
        case DrawKind::Line:
            drawLine(canvas, command, scale);
            break;
        case DrawKind::Bitmap:
            drawBitmap(canvas, command, scale, atlases[command.atlas == 1 ? 1 : 0]);
            break;
        case DrawKind::Pin:
            drawPin(canvas, command, scale);
            break;
        case DrawKind::Text: {
            const std::u16string_view text = list.textOf(command);
            if (texts == nullptr || text.empty()) {
                break;
            }
            const TextImage* image = texts->textImage(command, text, scale);
            if (image == nullptr ||
                image->image.pixels.size() <
                    static_cast<size_t>(image->image.width) * image->image.height) {
                break;
            }
            const int left = static_cast<int>(std::lround(command.x0 * scale));
            const int top = static_cast<int>(std::lround(command.y0 * scale));
            PixelBox limit = kNoLimit;
            if ((command.textOptions & kTextClip) != 0) {
                limit = PixelBox{left, top, static_cast<int>(std::lround(command.x1 * scale)),
                                 static_cast<int>(std::lround(command.y1 * scale))};
            }
            blitImage(canvas, image->image.pixels.data(), image->image.width, image->image.height,
                      left + image->left, top + image->top, limit);
            break;
        }
        case DrawKind::PushClip: {
            clipStack.push_back(canvas);
            // Aliased: a pixel belongs to the clip when its centre lies inside, left and top
            // edges included.
            auto edge = [scale](float value) {
                const float pixel = std::ceil(value * scale - 0.5f);
                return static_cast<int>(std::clamp(pixel, -1.0e9f, 1.0e9f));
            };
            canvas.clipLeft = std::max(canvas.clipLeft, edge(std::min(command.x0, command.x1)));
            canvas.clipTop = std::max(canvas.clipTop, edge(std::min(command.y0, command.y1)));
            canvas.clipRight = std::min(canvas.clipRight, edge(std::max(command.x0, command.x1)));
            canvas.clipBottom = std::min(canvas.clipBottom, edge(std::max(command.y0, command.y1)));
            canvas.clipRight = std::max(canvas.clipRight, canvas.clipLeft);
            canvas.clipBottom = std::max(canvas.clipBottom, canvas.clipTop);
            break;
        }
        case DrawKind::PopClip:
            if (!clipStack.empty()) {
                canvas = clipStack.back();
                clipStack.pop_back();
            }
            break;
    }
}

void CpuRenderer::drawPin(Canvas& canvas, const DrawCommand& pin, float scale) {
    const float x = pin.x0 * scale;
    const float y = pin.y0 * scale;
    if (!std::isfinite(x) || !std::isfinite(y) || !(pin.radius > 0.0f) || pin.radius > 1000.0f) {
        return;
    }
    // Half-pixel steps: a sprite for each of the four phases, at most a quarter pixel off.
    const long halfX = std::lround(std::clamp(x, -1.0e8f, 1.0e8f) * 2.0f);
    const long halfY = std::lround(std::clamp(y, -1.0e8f, 1.0e8f) * 2.0f);
    SpriteKey key;
    key.color = packedColor(pin.color);
    key.radius = static_cast<uint32_t>(std::lround(pin.radius * 8.0f));
    key.scale = std::bit_cast<uint32_t>(scale);
    key.flags = pin.textOptions & (kPinIcon | kPinCollected | kPinHighlighted);
    if ((key.flags & kPinIcon) != 0) {
        key.atlas = pin.atlas == 1 ? 1 : 0;
        key.source[0] = pin.source.left;
        key.source[1] = pin.source.top;
        key.source[2] = pin.source.right;
        key.source[3] = pin.source.bottom;
    }
    key.phase = static_cast<uint8_t>((halfX & 1) | ((halfY & 1) << 1));
    if (pin.radius * scale > kLargestSpriteRadius) {
        // A pin this large is rare (a zoomed card): drawn shape by shape, never kept.
        pinScratch.clear();
        expandPin(pin, pinScratch);
        for (const DrawCommand& part : pinScratch.commands()) {
            drawCommand(canvas, pinScratch, part, scale, nullptr);
        }
        return;
    }
    const Sprite& image = sprite(key, pin, scale);
    const int half = image.size / 2;
    const int left = static_cast<int>((halfX - (halfX & 1)) / 2) - half;
    const int top = static_cast<int>((halfY - (halfY & 1)) / 2) - half;
    blitImage(canvas, image.pixels.data(), image.size, image.size, left, top, kNoLimit,
              image.spans.data());
}

const CpuRenderer::Sprite& CpuRenderer::sprite(const SpriteKey& key, const DrawCommand& pin,
                                               float scale) {
    if (auto found = sprites.find(key); found != sprites.end()) {
        return found->second;
    }
    if (sprites.size() >= kMaxSprites) {
        sprites.clear();
    }
    const float radius = static_cast<float>(key.radius) / 8.0f;
    float reach = radius + 3.3f;
    if ((key.flags & kPinHighlighted) != 0) {
        reach = radius + 8.5f;
    }
    if ((key.flags & kPinCollected) != 0) {
        reach = std::max(reach, 0.72f * radius + 5.5f);
    }
    Sprite made;
    const int half = static_cast<int>(std::ceil(reach * scale)) + 2;
    made.size = half * 2;
    made.pixels.assign(static_cast<size_t>(made.size) * made.size, 0u);
    DrawCommand local = pin;
    local.radius = radius;
    local.textOptions = key.flags;
    local.x0 = (static_cast<float>(half) + ((key.phase & 1) != 0 ? 0.5f : 0.0f)) / scale;
    local.y0 = (static_cast<float>(half) + ((key.phase & 2) != 0 ? 0.5f : 0.0f)) / scale;
    pinScratch.clear();
    expandPin(local, pinScratch);
    Canvas canvas{made.pixels.data(), made.size, made.size, 0, 0, made.size, made.size};
    for (const DrawCommand& part : pinScratch.commands()) {
        drawCommand(canvas, pinScratch, part, scale, nullptr);
    }
    made.spans.assign(static_cast<size_t>(made.size) * 2, 0);
    for (int row = 0; row < made.size; ++row) {
        const uint32_t* line = made.pixels.data() + static_cast<size_t>(row) * made.size;
        int first = 0;
        while (first < made.size && (line[first] >> 24) == 0) {
            ++first;
        }
        int last = made.size;
        while (last > first && (line[last - 1] >> 24) == 0) {
            --last;
        }
        made.spans[static_cast<size_t>(row) * 2] = static_cast<uint16_t>(first);
        made.spans[static_cast<size_t>(row) * 2 + 1] = static_cast<uint16_t>(last);
    }
    return sprites.emplace(key, std::move(made)).first->second;
}

}  // namespace kmap
