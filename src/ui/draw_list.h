#pragma once
// One frame's drawing as plain commands. The UI fills a DrawList each frame; a renderer (Direct2D
// on Windows) replays it with one brush and six text formats. The list keeps its storage between
// frames: after the first frames, filling it allocates nothing.
//
// Geometry is in device-independent pixels (DIPs) from the top-left corner of the overlay.
// Single-threaded: the overlay thread fills and replays it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kmap {

// Straight (not premultiplied) colour, each component 0..1.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

// 0xRRGGBB with 8-bit components divided by 255, and an alpha.
constexpr Color colorOf(uint32_t rgb, float alpha) {
    return Color{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}
constexpr Color colorOf(int r, int g, int b, float alpha) {
    return Color{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                 static_cast<float>(b) / 255.0f, alpha};
}

// Colours that recur across the layers.
inline constexpr uint32_t kCyan = 0x38E8FF;  // (56, 232, 255)
inline constexpr uint32_t kPink = 0xFF4DA6;  // (255, 77, 166)
inline constexpr uint32_t kTeal = 0x38D9A9;  // (56, 217, 169)
inline constexpr uint32_t kWhite = 0xFFFFFF;

struct Rect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    float width() const { return right - left; }
    float height() const { return bottom - top; }
    // Inclusive on all four sides, like every hit test of the overlay.
    bool contains(float x, float y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The six text formats of the renderer.
enum class TextStyle : uint8_t {
    Title,     // 15.5 DIP, weight 700, leading, centred vertically, no wrap
    Label,     // 13 DIP, weight 500, leading, centred vertically, no wrap
    Centered,  // 12.5 DIP, weight 600, centred, centred vertically, no wrap
    Small,     // 11 DIP, weight 400, leading, centred vertically, no wrap
    Button,    // 11 DIP, weight 600, centred, centred vertically, no wrap
    Body,      // 12.5 DIP, weight 400, leading, top-aligned, word wrap
};
inline constexpr int kTextStyleCount = 6;

// Bits of DrawCommand::textOptions; the values are those of the Direct2D text options.
enum TextOption : uint8_t {
    kTextNoSnap = 1,
    kTextClip = 2,
};

enum class DrawKind : uint8_t {
    FillCircle,         // centre (x0, y0), radius
    StrokeCircle,       // centre (x0, y0), radius, strokeWidth
    FillRoundedRect,    // rectangle (x0, y0, x1, y1), radius = corner radius
    StrokeRoundedRect,  // as above, strokeWidth
    FillRect,           // rectangle (x0, y0, x1, y1)
    StrokeRect,         // as above, strokeWidth
    Line,               // from (x0, y0) to (x1, y1), strokeWidth
    Text,               // layout rectangle (x0, y0, x1, y1), style, textOptions, text
    Bitmap,             // destination (x0, y0, x1, y1), source rectangle in atlas pixels,
                        // atlas, opacity in color.a, linear interpolation
    PushClip,           // axis-aligned clip rectangle (x0, y0, x1, y1), aliased edges
    PopClip,
    Pin,  // a map pin, centre (x0, y0), radius; color is the category colour
          // with the pin's opacity in a; textOptions holds the PinFlag bits;
          // with kPinIcon the icon's atlas and source rectangle. A renderer
          // draws it as expandPin() spells it out (or an equal picture).
};

// Bits of DrawCommand::textOptions of a Pin command.
enum PinFlag : uint8_t {
    kPinIcon = 1,         // the category icon from an atlas inside a ring, else a plain disc
    kPinCollected = 2,    // dimmed, with a tick badge
    kPinHighlighted = 4,  // hovered or pinned: a halo and a cyan ring
};

struct DrawCommand {
    DrawKind kind = DrawKind::FillCircle;
    TextStyle style = TextStyle::Label;
    uint8_t atlas = 0;  // 1 the MapGenie atlas, 0 the Gamersky atlas
    uint8_t textOptions = 0;
    Color color;
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float radius = 0.0f;
    float strokeWidth = 0.0f;
    Rect source;
    uint32_t textStart = 0;  // UTF-16 units into the text arena
    uint32_t textLength = 0;

    Rect rect() const { return Rect{x0, y0, x1, y1}; }
};

class DrawList {
public:
    // Empties the list and the text arena, keeping their storage.
    void clear();

    void fillCircle(float cx, float cy, float radius, Color color);
    void strokeCircle(float cx, float cy, float radius, Color color, float strokeWidth);
    void fillRoundedRect(const Rect& rect, float cornerRadius, Color color);
    void strokeRoundedRect(const Rect& rect, float cornerRadius, Color color, float strokeWidth);
    void fillRect(const Rect& rect, Color color);
    void strokeRect(const Rect& rect, Color color, float strokeWidth);
    void line(float x0, float y0, float x1, float y1, Color color, float strokeWidth);
    void text(std::u16string_view text, const Rect& layout, TextStyle style, Color color,
              uint8_t options = 0);
    void bitmap(int atlas, const Rect& destination, const Rect& source, float opacity);
    void pushClip(const Rect& rect);
    void popClip();
    // Appends a copy of `command` of `from`, with its text.
    void copyCommand(const DrawList& from, const DrawCommand& command);
    // flags: PinFlag bits; atlas and source only count with kPinIcon.
    void pin(float cx, float cy, float radius, Color color, uint8_t flags, int atlas,
             const Rect& source);

    const std::vector<DrawCommand>& commands() const { return list; }
    size_t size() const { return list.size(); }
    // The text of a Text command.
    std::u16string_view textOf(const DrawCommand& command) const;

    // The same commands with the same texts: the two lists draw the same picture.
    bool sameAs(const DrawList& other) const;
    // Makes this list a copy of `other`, reusing this list's storage.
    void copyFrom(const DrawList& other);

private:
    DrawCommand& append(DrawKind kind, Color color);

    std::vector<DrawCommand> list;
    std::u16string arena;
};

// Appends the primitives a Pin command stands for (circles, lines, the icon bitmap) to `out`.
void expandPin(const DrawCommand& pin, DrawList& out);

}  // namespace kmap
