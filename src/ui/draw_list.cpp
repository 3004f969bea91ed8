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
