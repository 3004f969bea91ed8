#pragma once
// Estimated sizes of drawn texts, for layouts that must make room for a text before it is drawn
// (the renderer measures nothing back). The estimates lie a little above the widths the
// interface font and its first fallbacks draw, so a text judged to fit does fit there; they may
// judge a text a little wider than it is drawn. Pure functions; any thread.

#include <cstddef>
#include <string_view>

#include "ui/draw_list.h"

namespace kmap {

// Width in DIPs of `text` on one line in `style`.
float estimatedTextWidth(std::u16string_view text, TextStyle style);

// Whether `text` fits on one line of `width` DIPs in `style`.
bool textFits(std::u16string_view text, TextStyle style, float width);

// Number of lines (at least 1) the word-wrapping Body style takes for `text` in `width` DIPs;
// explicit line breaks count.
size_t estimatedBodyLines(std::u16string_view text, float width);

// Height in DIPs of one line of the Body style.
inline constexpr float kBodyLineHeight = 19.0f;

// What separates the items of a one-line hint.
inline constexpr std::u16string_view kHintSeparator = u" · ";

// Where to break a one-line hint made of parts joined by " · " into two lines: the index of the
// separator whose two halves are the most even, or npos when the text has no separator.
size_t evenSeparatorSplit(std::u16string_view text);

}  // namespace kmap
