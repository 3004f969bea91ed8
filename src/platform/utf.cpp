#include "platform/utf.h"

namespace kmap {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

void appendCodePoint(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

}  // namespace

std::u16string toWide(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(utf8[i++]);
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        // Continuation bytes the lead byte announces: C2..DF one, E0..EF two, F0..F4 three;
        // 80..C1 and F5..FF start nothing.
        const size_t needed = lead >= 0xC2 && lead <= 0xDF   ? 1
                              : lead >= 0xE0 && lead <= 0xEF ? 2
                              : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                             : 0;
        if (needed == 0) {
            out.push_back(kReplacement);
            continue;
        }
        if (needed > n - i) {
            // A sequence cut off by the end of the text: one replacement for all that is left.
            out.push_back(kReplacement);
            break;
        }
        // Each continuation byte is taken as soon as it is one; the sequence is rejected at the
        // first byte that is not, or as soon as the value read so far is an overlong form, a
        // surrogate or above U+10FFFF. What was taken by then is one bad sequence.
        char32_t cp = lead & (needed == 1 ? 0x1F : needed == 2 ? 0x0F : 0x07);
        bool valid = true;
        for (size_t left = needed; left > 0; --left) {
            const unsigned bits = static_cast<unsigned char>(utf8[i]) ^ 0x80u;
            if (bits >= 0x40) {
                valid = false;
                break;
            }
            cp = (cp << 6) | bits;
            if (left == 2 && cp >= (0x110000 >> 6)) {
                valid = false;
                break;
            }
            ++i;
            if ((left == 3 && cp < 0x10) || (left == 2 && cp < 0x20) ||
                (left == 2 && cp >= (0xD800 >> 6) && cp <= (0xDFFF >> 6)) ||
                (left == 1 && cp < 0x80)) {
                valid = false;
                break;
            }
        }
        if (valid) {
            appendCodePoint(out, cp);
        } else {
            out.push_back(kReplacement);
        }
    }
    return out;
}

std::string textFileAsUtf8(std::string_view bytes) {
    const auto byteAt = [bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return std::string(bytes.substr(3));
    }
    if (bytes.size() < 2) {
        return std::string(bytes);
    }
    const bool little = byteAt(0) == 0xFF && byteAt(1) == 0xFE;
    const bool big = byteAt(0) == 0xFE && byteAt(1) == 0xFF;
    if (!little && !big) {
        return std::string(bytes);
    }
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned first = byteAt(i);
        const unsigned second = byteAt(i + 1);
        units.push_back(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
    }
    if (bytes.size() % 2 != 0) {
        units.push_back(u'\uFFFD');
    }
    return toNarrow(units);
}

std::string toNarrow(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string toUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

}  // namespace kmap
