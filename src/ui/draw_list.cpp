#include "ui/draw_list.h"

#include <cstring>

namespace kmap {

void DrawList::clear() {
    list.clear();
    arena.clear();
}

DrawCommand& DrawList::append(DrawKind kind, Color color) {
    DrawCommand& command = list.emplace_back();
    command.kind = kind;
    command.color = color;
    return command;
}

void DrawList::fillCircle(float cx, float cy, float radius, Color color) {
    DrawCommand& command = append(DrawKind::FillCircle, color);
    command.x0 = cx;
    command.y0 = cy;
    command.radius = radius;
}

void DrawList::strokeCircle(float cx, float cy, float radius, Color color, float strokeWidth) {
    DrawCommand& command = append(DrawKind::StrokeCircle, color);
    command.x0 = cx;
    command.y0 = cy;
    command.radius = radius;
    command.strokeWidth = strokeWidth;
}

namespace {
void setRect(DrawCommand& command, const Rect& rect) {
    command.x0 = rect.left;
    command.y0 = rect.top;
    command.x1 = rect.right;
    command.y1 = rect.bottom;
}
}  // namespace

void DrawList::fillRoundedRect(const Rect& rect, float cornerRadius, Color color) {
    DrawCommand& command = append(DrawKind::FillRoundedRect, color);
    setRect(command, rect);
    command.radius = cornerRadius;
}

void DrawList::strokeRoundedRect(const Rect& rect, float cornerRadius, Color color,
                                 float strokeWidth) {
    DrawCommand& command = append(DrawKind::StrokeRoundedRect, color);
    setRect(command, rect);
    command.radius = cornerRadius;
    command.strokeWidth = strokeWidth;
}

void DrawList::fillRect(const Rect& rect, Color color) {
    setRect(append(DrawKind::FillRect, color), rect);
}

void DrawList::strokeRect(const Rect& rect, Color color, float strokeWidth) {
    DrawCommand& command = append(DrawKind::StrokeRect, color);
    setRect(command, rect);
    command.strokeWidth = strokeWidth;
}

void DrawList::line(float x0, float y0, float x1, float y1, Color color, float strokeWidth) {
    DrawCommand& command = append(DrawKind::Line, color);
    command.x0 = x0;
    command.y0 = y0;
    command.x1 = x1;
    command.y1 = y1;
    command.strokeWidth = strokeWidth;
}

void DrawList::text(std::u16string_view text, const Rect& layout, TextStyle style, Color color,
                    uint8_t options) {
    DrawCommand& command = append(DrawKind::Text, color);
    setRect(command, layout);
    command.style = style;
    command.textOptions = options;
    command.textStart = static_cast<uint32_t>(arena.size());
    command.textLength = static_cast<uint32_t>(text.size());
    arena.append(text);
}

void DrawList::bitmap(int atlas, const Rect& destination, const Rect& source, float opacity) {
    DrawCommand& command = append(DrawKind::Bitmap, Color{1.0f, 1.0f, 1.0f, opacity});
    setRect(command, destination);
    command.atlas = atlas == 1 ? 1 : 0;
    command.source = source;
}

void DrawList::pushClip(const Rect& rect) {
    setRect(append(DrawKind::PushClip, Color{}), rect);
}

void DrawList::popClip() {
    append(DrawKind::PopClip, Color{});
}

void DrawList::copyCommand(const DrawList& from, const DrawCommand& command) {
    DrawCommand& copy = list.emplace_back(command);
    if (command.kind == DrawKind::Text) {
        const std::u16string_view text = from.textOf(command);
        copy.textStart = static_cast<uint32_t>(arena.size());
        copy.textLength = static_cast<uint32_t>(text.size());
        arena.append(text);
    }
}

void DrawList::pin(float cx, float cy, float radius, Color color, uint8_t flags, int atlas,
                   const Rect& source) {
    DrawCommand& command = append(DrawKind::Pin, color);
    command.x0 = cx;
    command.y0 = cy;
    command.radius = radius;
    command.textOptions = flags;
    if ((flags & kPinIcon) != 0) {
        command.atlas = atlas == 1 ? 1 : 0;
        command.source = source;
    }
}

void expandPin(const DrawCommand& pin, DrawList& out) {
    const float x = pin.x0;
    const float y = pin.y0;
    const float radius = pin.radius;
    const float alpha = pin.color.a;
    const bool collected = (pin.textOptions & kPinCollected) != 0;
    const float a = collected ? alpha * 0.4f : alpha;
    const Color category{pin.color.r, pin.color.g, pin.color.b, 1.0f};
    auto withAlpha = [](Color color, float opacity) {
        color.a = opacity;
        return color;
    };
    if ((pin.textOptions & kPinHighlighted) != 0) {
        out.fillCircle(x, y, radius + 7.5f, colorOf(kPink, alpha * 0.34f));
        out.strokeCircle(x, y, radius + 4.2f, colorOf(kCyan, alpha * 0.96f), 2.2f);
    }
    if ((pin.textOptions & kPinIcon) != 0) {
        out.fillCircle(x, y, radius + 1.6f, colorOf(10, 14, 23, a * 0.84f));
        out.strokeCircle(x, y, radius + 1.6f, withAlpha(category, a * 0.90f), 1.3f);
        const float half = 0.9f * radius;
        out.bitmap(pin.atlas, Rect{x - half, y - half, x + half, y + half}, pin.source, a);
    } else {
        out.fillCircle(x, y, radius + 1.6f, colorOf(10, 14, 23, a * 0.88f));
        out.fillCircle(x, y, 0.78f * radius, withAlpha(category, a));
    }
    if (collected) {
        const float bx = x + 0.72f * radius;
        const float by = y - 0.72f * radius;
        out.fillCircle(bx, by, 4.4f, colorOf(40, 209, 124, alpha * 0.96f));
        const Color tick = colorOf(kWhite, alpha * 0.96f);
        out.line(bx - 2.0f, by, bx - 0.3f, by + 1.7f, tick, 1.4f);
        out.line(bx - 0.3f, by + 1.7f, bx + 2.3f, by - 1.7f, tick, 1.4f);
    }
}

std::u16string_view DrawList::textOf(const DrawCommand& command) const {
    if (command.kind != DrawKind::Text ||
        static_cast<size_t>(command.textStart) + command.textLength > arena.size()) {
        return {};
    }
    return std::u16string_view(arena).substr(command.textStart, command.textLength);
}

bool DrawList::sameAs(const DrawList& other) const {
    // DrawCommand holds only 4-byte fields after its four bytes of enums, so it has no padding
    // and a byte comparison is exact.
    static_assert(sizeof(DrawCommand) == 68, "DrawCommand must stay free of padding");
    return list.size() == other.list.size() && arena == other.arena &&
           (list.empty() ||
            std::memcmp(list.data(), other.list.data(), list.size() * sizeof(DrawCommand)) == 0);
}

void DrawList::copyFrom(const DrawList& other) {
    list.assign(other.list.begin(), other.list.end());
    arena.assign(other.arena);
}

}  // namespace kmap
