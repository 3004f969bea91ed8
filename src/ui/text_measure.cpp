#include "ui/text_measure.h"

#include <algorithm>
#include <cmath>

namespace kmap {

namespace {

struct StyleMetrics {
    float size;
    float weight;  // how much wider than the regular weight its glyphs are
};

constexpr StyleMetrics metricsOf(TextStyle style) {
    switch (style) {
        case TextStyle::Title:
            return {15.5f, 1.12f};
        case TextStyle::Label:
            return {13.0f, 1.04f};
        case TextStyle::Centered:
            return {12.5f, 1.09f};
        case TextStyle::Small:
            return {11.0f, 1.0f};
        case TextStyle::Button:
            return {11.0f, 1.09f};
        case TextStyle::Body:
            return {12.5f, 1.0f};
    }
    return {13.0f, 1.1f};
}

bool isIdeograph(char16_t unit) {
    return (unit >= 0x2E80 && unit <= 0x9FFF) || (unit >= 0xAC00 && unit <= 0xD7AF) ||
           (unit >= 0xF900 && unit <= 0xFAFF) || (unit >= 0xFF00 && unit <= 0xFFEF);
}

// Advance in em of one UTF-16 unit: a little above the glyphs of the interface font and of the
// first fallbacks (a CJK family whose Latin letters are as narrow), so that a judged fit holds.
float advanceOf(char16_t unit) {
    if (unit == u' ') {
        return 0.26f;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        return 1.2f;  // an emoji or another character beyond the first plane
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return 0.0f;
    }
    if (isIdeograph(unit)) {
        return 1.0f;
    }
    switch (unit) {
        case u'i':
        case u'l':
        case u'j':
        case u'I':
        case u'!':
        case u'|':
        case u'\'':
        case u'.':
        case u',':
        case u':':
        case u';':
            return 0.26f;
        case u'f':
        case u't':
        case u'r':
        case u'(':
        case u')':
        case u'[':
        case u']':
        case u'/':
            return 0.37f;
        case u'm':
        case u'w':
            return 0.84f;
        case u'M':
        case u'W':
            return 0.90f;
        default:
            break;
    }
    if (unit >= u'A' && unit <= u'Z') {
        return 0.64f;
    }
    if (unit >= u'0' && unit <= u'9') {
        return 0.56f;
    }
    if (unit < 0x80 || (unit >= 0xC0 && unit <= 0x24F)) {
        return 0.54f;  // lower-case and accented letters
    }
    return 0.84f;  // symbols: dots, arrows, ticks, circles
}

}  // namespace

float estimatedTextWidth(std::u16string_view text, TextStyle style) {
    const StyleMetrics metrics = metricsOf(style);
    float em = 0.0f;
    for (const char16_t unit : text) {
        em += advanceOf(unit);
    }
    return em * metrics.size * metrics.weight;
}

bool textFits(std::u16string_view text, TextStyle style, float width) {
    // The renderer's text formats keep a few DIPs of the rectangle free at each end.
    return estimatedTextWidth(text, style) + 4.0f <= width;
}

size_t estimatedBodyLines(std::u16string_view text, float width) {
    const StyleMetrics metrics = metricsOf(TextStyle::Body);
    const float scale = metrics.size * metrics.weight;
    const float room = std::max(width - 4.0f, 1.0f);
    size_t lines = 1;
    float line = 0.0f;  // width of the line so far, up to the last break opportunity
    float word = 0.0f;  // width of the word that follows it
    auto place = [&] {
        if (line + word > room && line > 0.0f) {
            ++lines;
            line = 0.0f;
        }
        // A word wider than the line is broken wherever it reaches the edge.
        while (word > room) {
            word -= room;
            ++lines;
        }
        line += word;
        word = 0.0f;
    };
    for (const char16_t unit : text) {
        if (unit == u'\n') {
            place();
            ++lines;
            line = 0.0f;
            continue;
        }
        const float advance = advanceOf(unit) * scale;
        if (unit == u' ') {
            place();
            line += advance;
        } else if (isIdeograph(unit)) {
            place();
            word = advance;
            place();
        } else {
            word += advance;
        }
    }
    place();
    return lines;
}

size_t evenSeparatorSplit(std::u16string_view text) {
    size_t best = std::u16string_view::npos;
    float bestDifference = 0.0f;
    const float whole = estimatedTextWidth(text, TextStyle::Button);
    for (size_t at = text.find(kHintSeparator); at != std::u16string_view::npos;
         at = text.find(kHintSeparator, at + 1)) {
        const float before = estimatedTextWidth(text.substr(0, at), TextStyle::Button);
        const float difference = std::fabs(whole - 2.0f * before);
        if (best == std::u16string_view::npos || difference < bestDifference) {
            best = at;
            bestDifference = difference;
        }
    }
    return best;
}

}  // namespace kmap
