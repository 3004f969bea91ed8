// The locale-aware find gives the same answers through FindNLSStringEx (Windows build, run
// under Wine) and ICU's string search (native build): this table runs in both.
#include "platform/text_find.h"

#include <gtest/gtest.h>

namespace kmap::platform {
namespace {

TEST(FindText, IgnoresCaseAndAccentsInBothBuilds) {
    struct Case {
        const char* name;
        std::u16string_view text;
        std::u16string_view query;
        std::u16string_view locale;
        int32_t expected;
    };
    const Case cases[] = {
        {"case only", u"Musée du Port", u"MUSÉE", u"fr-FR", 0},
        {"accent only", u"Musée du Port", u"musee", u"fr-FR", 0},
        {"accented capital finds the plain letter", u"Le Port", u"É", u"fr-FR", 1},
        {"plain query finds the accented capital", u"Vieux ÉGLISE", u"eglise", u"fr-FR", 6},
        {"position in UTF-16 units", u"Café Bleu", u"BLEU", u"fr-FR", 5},
        {"a language code alone is a locale", u"Trading Card", u"card", u"en", 8},
        {"Chinese", u"收藏卡 3", u"藏卡", u"zh-CN", 1},
        {"no match", u"Bank", u"vault", u"fr-FR", -1},
        {"query longer than the text", u"ab", u"abc", u"fr-FR", -1},
        {"empty text", u"", u"a", u"fr-FR", -1},
        {"empty query", u"abc", u"", u"fr-FR", -1},
        {"no locale", u"abc", u"a", u"", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findText(c.text, c.query, c.locale), c.expected) << c.name;
    }
}

TEST(FindText, SwitchesQueriesAndLocalesBetweenCalls) {
    // The search objects are kept between calls: a new query or locale must take effect.
    EXPECT_EQ(findText(u"Rue du Musée", u"musee", u"fr-FR"), 7);
    EXPECT_EQ(findText(u"Rue du Musée", u"rue", u"fr-FR"), 0);
    EXPECT_EQ(findText(u"Rue du Musée", u"rue", u"en"), 0);
    EXPECT_EQ(findText(u"Rue du Musée", u"port", u"en"), -1);
    EXPECT_EQ(findText(u"Port", u"port", u"en"), 0);
}

}  // namespace
}  // namespace kmap::platform
