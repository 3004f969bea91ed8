#include "platform/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace kmap {
namespace {

std::string hexUnits(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, " %04X", static_cast<unsigned>(unit));
        out += buffer;
    }
    return out;
}

// Each case is what the Windows UTF-8 conversion without flags gives for the same bytes.
TEST(Utf, ToWideReplacesIllFormedSequencesLikeWindows) {
    struct Case {
        std::string bytes;
        std::string units;
    };
    const Case cases[] = {
        {"", ""},
        {"A\x7F", " 0041 007F"},
        {std::string("a\0b", 3), " 0061 0000 0062"},
        {"\xC3\xA9", " 00E9"},
        {"\xE6\x94\xB6", " 6536"},
        {"\xF0\x9F\x98\x80", " D83D DE00"},
        {"\xF4\x8F\xBF\xBF", " DBFF DFFF"},
        {"\xEF\xBB\xBF"
         "a",
         " FEFF 0061"},  // a byte-order mark is kept
        {"\x80", " FFFD"},
        {"\xBF\x41", " FFFD 0041"},
        {"\xC0\x80", " FFFD FFFD"},  // overlong lead bytes start nothing
        {"\xC1\xBF", " FFFD FFFD"},
        {"\xF5\x80", " FFFD FFFD"},
        {"\xFF\x41", " FFFD 0041"},
        {"\xC2\x41", " FFFD 0041"},
        {"\xE0\x80\x80", " FFFD FFFD"},  // overlong: E0 80 is one bad sequence
        {"\xE0\xA0\x41", " FFFD 0041"},
        {"\xED\xA0\x80", " FFFD FFFD"},  // an encoded surrogate
        {"\xF0\x80\x80\x80", " FFFD FFFD FFFD"},
        {"\xF4\x90\x80\x80", " FFFD FFFD FFFD"},  // above U+10FFFF
        {"\xE1\x80\xE1\x80\x41", " FFFD FFFD 0041"},
        {"\xF8\x88\x80\x80\x80", " FFFD FFFD FFFD FFFD FFFD"},
        // A sequence cut off by the end of the text replaces all that is left.
        {"\xC2", " FFFD"},
        {"x\xE0\xA0", " 0078 FFFD"},
        {"\xE0\x41", " FFFD"},
        {"\xF0\x41\x41", " FFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexUnits(toWide(c.bytes)), c.units)
            << hexUnits(std::u16string(c.bytes.begin(), c.bytes.end()));
    }
}

TEST(Utf, ToNarrowReplacesUnpairedSurrogates) {
    struct Case {
        std::u16string units;
        std::string bytes;
    };
    const Case cases[] = {
        {u"", ""},
        {u"A\u00E9\u6536", "A\xC3\xA9\xE6\x94\xB6"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, 0xD800), "\xEF\xBF\xBD"},
        {std::u16string(1, 0xDC00), "\xEF\xBF\xBD"},
        {std::u16string{0xD800, 0x41},
         "\xEF\xBF\xBD"
         "A"},
        {std::u16string{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::u16string{0x61, 0xDBFF, 0xDFFF}, "a\xF4\x8F\xBF\xBF"},
        {std::u16string(1, 0), std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toNarrow(c.units), c.bytes) << hexUnits(c.units);
    }
}

TEST(Utf, WellFormedTextRoundTrips) {
    const std::string text = "收藏卡 · ✓ ⊕ ⚡ ○ ● 🔍 ± Ünïcödé \t\r\n";
    EXPECT_EQ(toNarrow(toWide(text)), text);
    std::u16string everyUnit;
    for (char32_t cp = 1; cp < 0x110000; cp += 97) {
        if (cp >= 0xD800 && cp < 0xE000) {
            continue;
        }
        if (cp >= 0x10000) {
            everyUnit.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            everyUnit.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            everyUnit.push_back(static_cast<char16_t>(cp));
        }
    }
    EXPECT_EQ(toWide(toNarrow(everyUnit)), everyUnit);
}

TEST(Utf, AsciiCaseHelpersTouchOnlyAsciiLetters) {
    EXPECT_EQ(toLowerAscii("MiXeD-ÉÀ_09"), "mixed-ÉÀ_09");
    EXPECT_EQ(toUpperAscii("pgup-é"), "PGUP-é");
}

TEST(Utf, TextFilesWithAByteOrderMarkBecomeUtf8) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"a=1", "a=1"},
        {"", ""},
        {"\xEF\xBB\xBF"
         "a=\xC3\xA9",
         "a=\xC3\xA9"},
        {"\xFF\xFE"
         "a\0=\0\xE9\0"s,
         "a=\xC3\xA9"},
        {"\xFE\xFF"
         "\0a\0=\0\xE9"s,
         "a=\xC3\xA9"},
        // A pair of surrogates (U+1F600), an unpaired one, an odd last byte.
        {"\xFF\xFE"
         "\x3D\xD8\x00\xDE"s,
         "\xF0\x9F\x98\x80"},
        {"\xFF\xFE"
         "\x3D\xD8"
         "a\0"s,
         "\xEF\xBF\xBD"
         "a"},
        {"\xFF\xFE"
         "a\0b"s,
         "a\xEF\xBF\xBD"},
        {"\xFF\xFE"s, ""},
        // Without a mark, bytes pass as they are.
        {"a\0=\0"s, "a\0=\0"s},
        {"\xFF", "\xFF"},
    };
    for (const auto& [bytes, utf8] : cases) {
        EXPECT_EQ(textFileAsUtf8(bytes), utf8) << testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace kmap
