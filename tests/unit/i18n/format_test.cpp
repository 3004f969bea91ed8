#include "i18n/format.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf.h"

namespace kmap {
namespace {

std::string narrow(const std::u16string& text) {
    return toNarrow(text);
}

TEST(Format, TheConversionsOurTextsUse) {
    const size_t kBig = 1024;
    EXPECT_EQ(narrow(formatWide(kBig, u"%d left · %d/%d", 3, -4, 7)), "3 left · -4/7");
    EXPECT_EQ(narrow(formatWide(kBig, u"%ls (%zu)", std::u16string(u"收藏卡"), size_t{12})),
              "收藏卡 (12)");
    EXPECT_EQ(narrow(formatWide(kBig, u"Teleported to %s (%.0f, %.0f, Z=%.1f)", "Café ✓", 1234.5,
                                -0.4, 30.25)),
              "Teleported to Café ✓ (1234, -0, Z=30.2)");
    EXPECT_EQ(narrow(formatWide(kBig, u"%+.1f|%+.0f|%.2f|%f", 2.0, -3.6, 1e-9, 0.5)),
              "+2.0|-4|0.00|0.500000");
    EXPECT_EQ(narrow(formatWide(kBig, u"100%% done%%")), "100% done%");
    EXPECT_EQ(narrow(formatWide(kBig, u"%d %d", int64_t{-9000000000}, 0)), "-9000000000 0");
    EXPECT_EQ(narrow(formatWide(kBig, u"%s", "\xFF")), "\xEF\xBF\xBD");
    EXPECT_EQ(narrow(formatWide(kBig, u"%.0f km", 1e300)).size(), 304u);
}

TEST(Format, NeverReadsAnArgumentTheFormatDoesNotMatch) {
    const size_t kBig = 1024;
    // Wrong kinds are left as written, and still use up their argument.
    EXPECT_EQ(narrow(formatWide(kBig, u"%d|%ls|%zu", u"text", 5, 5u)), "%d|%ls|5");
    EXPECT_EQ(narrow(formatWide(kBig, u"%ls|%s", "narrow", u"wide")), "%ls|%s");
    EXPECT_EQ(narrow(formatWide(kBig, u"%.1f|%d", 3, 2.5)), "%.1f|%d");
    // Missing arguments are left as written; extra ones are ignored.
    EXPECT_EQ(narrow(formatWide(kBig, u"%d of %d", 1)), "1 of %d");
    EXPECT_EQ(narrow(formatWide(kBig, u"none", 1, "x", 2.0)), "none");
    // Conversions we do not know take nothing.
    EXPECT_EQ(narrow(formatWide(kBig, u"%x %n %p %5d %d %", 9)), "%x %n %p %5d 9 %");
    EXPECT_EQ(narrow(formatWide(kBig, u"%.f %.123f %d", 1.0, 2.0, 3)), "%.f %.123f %d");
}

TEST(Format, BudgetCutsInUtf16Units) {
    EXPECT_EQ(formatWide(5, u"%d%d", 123, 456), u"12345");
    EXPECT_EQ(formatWide(0, u"abc"), u"");
    EXPECT_EQ(formatWide(3, u"ab"), u"ab");
    // Never half a surrogate pair: the emoji is two units.
    EXPECT_EQ(formatWide(3, u"ab🔍"), u"ab");
    EXPECT_EQ(formatWide(4, u"ab🔍"), u"ab🔍");
    EXPECT_EQ(formatWide(4, u"%ls!", std::u16string(10000, u'x')), u"xxxx");
}

TEST(Format, IntoABufferReplacesItsTextAndKeepsItsStorage) {
    std::u16string buffer(40, u'x');
    const size_t capacity = buffer.capacity();
    formatWideInto(buffer, 100, u"%d left · %d/%d", int64_t{-9000000000}, 0, 7);
    EXPECT_EQ(buffer, u"-9000000000 left · 0/7");
    EXPECT_EQ(buffer.capacity(), capacity);
    formatWideInto(buffer, 3, u"%zu", size_t{18446744073709551615u});
    EXPECT_EQ(buffer, u"184");
}

}  // namespace
}  // namespace kmap
