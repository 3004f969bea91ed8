#pragma once
// The draw list replayed on the CPU into premultiplied 32-bit pixels, for the layered
// presentation, where every Direct2D call is dear (each is a Direct3D draw of its own there).
// Pixels are 0xAARRGGBB as a uint32_t (B, G, R, A in memory, the layout of a 32-bit DIB), top
// row first, colour premultiplied by alpha.
//
// Shapes, lines and atlas bitmaps are anti-aliased from their distance to each pixel centre;
// a pin is one blit of a sprite drawn once per category colour, icon, state, size, opacity and
// half-pixel phase (at most kMaxSprites are kept); push/pop clip are aliased axis-aligned
// rectangles. Texts come from a TextImageSource (the platform's text engine, with its cache).
// The picture differs from Direct2D's by a few levels per channel along the edges.
//
// Single-threaded: one renderer belongs to the overlay thread.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/draw_list.h"

namespace kmap {

// A colour as 8-bit channels, red in the low byte and alpha in the high one (for cache keys).
uint32_t packedColor(const Color& color);

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // premultiplied, width x height, top row first
};

// A text drawn once into pixels. The image's top-left corner lies (left, top) pixels from the
// layout rectangle's top-left corner, both taken at the frame's scale and rounded.
struct TextImage {
    int left = 0;
    int top = 0;
    PixelImage image;
};

class TextImageSource {
public:
    virtual ~TextImageSource() = default;
    // The image of a Text command's `text` in its colour at `scale` pixels per DIP, or null
    // when it draws nothing. Valid until the next call.
    virtual const TextImage* textImage(const DrawCommand& command, std::u16string_view text,
                                       float scale) = 0;
};

class CpuRenderer {
public:
    static constexpr size_t kMaxSprites = 1024;

    // The atlas a Bitmap command or a pin icon of `atlas` (0 Gamersky, 1 MapGenie) samples;
    // null: those draw nothing. The image must outlive its use here. Drops the pin sprites.
    void setAtlas(int atlas, const PixelImage* image);
    // Clears the width x height pixels to transparent and draws the list at `scale` pixels per
    // DIP. A null `texts` draws no texts. Unbalanced clips are tolerated.
    void render(const DrawList& list, uint32_t* pixels, int width, int height, float scale,
                TextImageSource* texts);
    size_t spriteCount() const { return sprites.size(); }

    struct Canvas {
        uint32_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        int clipLeft = 0;  // the clip in pixels, right and bottom exclusive
        int clipTop = 0;
        int clipRight = 0;
        int clipBottom = 0;
    };

private:
    struct Sprite {
        int size = 0;  // square, the pin's centre at size / 2 plus its phase
        std::vector<uint32_t> pixels;
        std::vector<uint16_t> spans;  // per row: first and one past the last non-empty pixel
    };
    struct SpriteKey {
        uint32_t color = 0;   // 8-bit r, g, b and the opacity
        uint32_t radius = 0;  // eighths of a DIP
        uint32_t scale = 0;   // bits of the float
        float source[4] = {};
        uint8_t flags = 0;
        uint8_t atlas = 0;
        uint8_t phase = 0;  // bit 0: half a pixel right, bit 1: half a pixel down
        bool operator==(const SpriteKey&) const = default;
    };
    struct SpriteKeyHash {
        size_t operator()(const SpriteKey& key) const;
    };

    void drawCommand(Canvas& canvas, const DrawList& list, const DrawCommand& command, float scale,
                     TextImageSource* texts);
    void drawPin(Canvas& canvas, const DrawCommand& pin, float scale);
    const Sprite& sprite(const SpriteKey& key, const DrawCommand& pin, float scale);

    const PixelImage* atlases[2] = {nullptr, nullptr};
    std::unordered_map<SpriteKey, Sprite, SpriteKeyHash> sprites;
    std::vector<Canvas> clipStack;
    DrawList pinScratch;
};

}  // namespace kmap
