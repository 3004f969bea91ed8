// The native build's find answers most texts from a table of primary weights and leaves the
// rest to ICU's string search: both must agree on every text. Checked against the string
// search alone over the sample's French and Chinese marker texts and a set of texts made to
// meet every reason for leaving the table (contractions, expansions, combining marks,
// ligatures, jamo, line breaks). Native build only (CMakeLists.txt of this folder).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/json.h"
#include "platform/files.h"
#include "platform/text_find.h"
#include "platform/text_find_icu.h"
#include "platform/utf.h"

namespace kmap::platform {
namespace {

void collectStrings(const JsonValue& value, std::vector<std::u16string>& out) {
    if (value.kind == JsonKind::String && !value.text.empty()) {
        out.push_back(toWide(value.text));
    }
    for (const JsonValue& item : value.items) {
        collectStrings(item, out);
    }
    for (const auto& [key, member] : value.members) {
        collectStrings(member, out);
    }
}

std::vector<std::u16string> markerTexts(const char* file) {
    std::vector<std::u16string> texts;
    const auto bytes = readWholeFile(std::filesystem::path(KMAP_SOURCE_DIR) / "assets" /
                                     "KarvonaMap" / "data" / file);
    JsonValue root;
    if (bytes && parseJson(*bytes, root)) {
        collectStrings(root, texts);
    }
    return texts;
}

void expectSameAsSearch(const std::vector<std::u16string>& texts,
                        const std::vector<std::u16string>& queries, std::u16string_view locale) {
    int differences = 0;
    for (const std::u16string& query : queries) {
        for (const std::u16string& text : texts) {
            const int32_t quick = findText(text, query, locale);
            const int32_t search = findTextBySearchOnly(text, query, locale);
            if (quick != search && ++differences <= 10) {
                ADD_FAILURE() << "query \"" << toNarrow(query) << "\" in \"" << toNarrow(text)
                              << "\" (" << toNarrow(locale) << "): " << quick << " instead of "
                              << search;
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

const std::vector<std::u16string> kMadeTexts = {
    u"cœur de l'Œuvre",
    u"Coeur",
    u"col·lecció",
    u"il·lusió",
    u"Straße strasse",
    u"ﬁn de la ﬁle",
    u"fin",
    u"Cafe\u0301 bleu",
    u"café bleu",
    u"한국 한",
    u"कि कठ",
    u"line one\nline two",
    u"tab\there",
    u"Æther aether",
    u"ǅemal Dž",
    u"IJssel ijs",
    u"Ωmega ωmega",
    u"x\u200Dy",
    u"l'été",
    u"Noël",
    u"NOEL",
    u"øre ore",
    u"Åse aase",
    u"ﬀ ff",
};

TEST(FindTextQuickPath, AgreesWithTheStringSearchOnFrenchTexts) {
    std::vector<std::u16string> texts = markerTexts("markers.fr.json");
    ASSERT_GT(texts.size(), 3000u);
    texts.insert(texts.end(), kMadeTexts.begin(), kMadeTexts.end());
    const std::vector<std::u16string> queries = {
        u"carte",     u"CARTE",
        u"EVENEMENT", u"événement",
        u"é",         u"E",
        u"o",         u"oe",
        u"œ",         u"Œu",
        u"coeur",     u"l",
        u"l·l",       u"ll",
        u"·",         u"ss",
        u"s",         u"ß",
        u"fi",        u"ﬁ",
        u"f",         u"n°",
        u"n°1",       u"1",
        u"12",        u"à pied",
        u"'",         u"’",
        u"de la",     u" ",
        u"ae",        u"æ",
        u"d",         u"ij",
        u"ǆ",         u"dž",
        u"ω",         u"e\u0301",
        u"\u0301",    u"한",
        u"ㅎ",        u"क",
        u"line",      u"x",
        u"y",         u"derniers mètres",
        u"velmora",   u"ÉTAGÈRE",
        u"qwx",       u"ff",
    };
    expectSameAsSearch(texts, queries, u"fr-FR");
    expectSameAsSearch(kMadeTexts, queries,
                       u"da");  // tailored: æ, ø and å are letters of their own
    expectSameAsSearch(kMadeTexts, queries, u"ca");  // l·l is a contraction in Catalan
}

TEST(FindTextQuickPath, AgreesWithTheStringSearchOnChineseTexts) {
    std::vector<std::u16string> texts = markerTexts("markers.zh.json");
    ASSERT_GT(texts.size(), 3000u);
    texts.insert(texts.end(), kMadeTexts.begin(), kMadeTexts.end());
    const std::vector<std::u16string> queries = {
        u"收藏卡", u"卡", u"火烈鸟", u"藏身处", u"壁画", u"：", u"1",  u"号",     u"集装箱",
        u"a",      u"E",  u"é",      u"ü",      u"o",    u"oe", u"收", u"灯笼区",
    };
    expectSameAsSearch(texts, queries, u"zh-CN");
}

}  // namespace
}  // namespace kmap::platform
