#include "i18n/string_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "i18n/builtin_texts.h"
#include "i18n/language.h"
#include "i18n/language_file.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "platform/utf.h"

namespace kmap {
namespace {

std::filesystem::path languageFolderWith(const char* name, const char* zhText) {
    const std::filesystem::path folder = test::freshScratchFolder(name);
    if (zhText != nullptr) {
        EXPECT_TRUE(platform::replaceFileAtomically(folder / "zh.txt", zhText));
    }
    return folder;
}

const std::u16string& englishOf(std::string_view key) {
    static StringTable english;
    if (english.texts.empty()) {
        english.load("", "");
    }
    return english.translate(key);
}

TEST(BuiltinTexts, SortedKeysWithTheirExactSpacing) {
    std::set<std::string> keys;
    for (size_t i = 0; i < kBuiltinEnglishCount; ++i) {
        keys.insert(builtinEnglish[i].key);
        if (i > 0) {
            EXPECT_LT(std::string_view(builtinEnglish[i - 1].key), builtinEnglish[i].key);
        }
    }
    EXPECT_EQ(keys.size(), kBuiltinEnglishCount);
    EXPECT_EQ(englishOf("ui.gamersky"), u"Gamersky");
    EXPECT_EQ(englishOf("ui.gamersky_2"), u"Gamersky");
    EXPECT_EQ(englishOf("ui.on"), u"ON");
    EXPECT_EQ(englishOf("ui.on_2"), u"ON");
    EXPECT_EQ(englishOf("ui.gs"), u" [GS]");
    for (const char* key :
         {"input.collected", "input.pinned", "input.teleporting_to", "input.unmarked"}) {
        EXPECT_EQ(englishOf(key).back(), u' ') << key;
    }
    EXPECT_EQ(englishOf("input.view_details_on_right_or_press").front(), u' ');
    EXPECT_EQ(englishOf("ui.pinned"), u" · Pinned");
    EXPECT_EQ(englishOf("ui.synced_to_native_map"), u"● Synced to the game's map  (");
    EXPECT_EQ(englishOf("ui.pins_visible"), u" pins visible)");
    EXPECT_EQ(englishOf("ui.search_markers_categories_or_click"),
              u"🔍 Search markers or categories (/)");
    EXPECT_EQ(englishOf("search.tag.zh.4"), u"出众载具");
    EXPECT_EQ(englishOf("ui.d_left_d_d_collected"), u"%d left  ·  %d/%d shown");
}

TEST(LanguageFile, LineRules) {
    const LanguageFile file = parseLanguageFile(
        "\xEF\xBB\xBF# comment = ignored\r\n"
        "  ui.all = Tout  \r\n"
        "; ui.none = kept, a semicolon starts no comment\n"
        "ui.spaces = \"  two  \"\n"
        "ui.empty = \"\"\n"
        "ui.nothing =\n"
        "ui.quote = \"\n"
        "no equals sign\n"
        " = no key\n"
        "ui.break = one\\ntwo\n"
        "ui.backslash = a\\\\nb\\q\\\n"
        "ui.equals = a=b\n"
        "ui.dup = first\n"
        "ui.dup = second\n"
        "UI.ALL = case matters\n"
        "ui.bad = \xFF\xE6\x94\n"
        "@name = Français\n"
        "@locale =\n",
        "fr");
    const auto text = [&file](const char* key) {
        const auto it = file.entries.find(key);
        return it == file.entries.end() ? std::u16string(u"<none>") : it->second;
    };
    EXPECT_EQ(file.code, "fr");
    EXPECT_EQ(text("ui.all"), u"Tout");
    EXPECT_EQ(text("; ui.none"), u"kept, a semicolon starts no comment");
    EXPECT_EQ(text("# comment"), u"<none>");
    EXPECT_EQ(text("ui.spaces"), u"  two  ");
    EXPECT_EQ(text("ui.empty"), u"");
    EXPECT_EQ(text("ui.nothing"), u"<none>");
    EXPECT_EQ(text("ui.quote"), u"\"");
    EXPECT_EQ(text("ui.break"), u"one\ntwo");
    EXPECT_EQ(text("ui.backslash"), u"a\\nb\\q\\");
    EXPECT_EQ(text("ui.equals"), u"a=b");
    EXPECT_EQ(text("ui.dup"), u"second");
    EXPECT_EQ(text("UI.ALL"), u"case matters");
    EXPECT_EQ(text("ui.bad"), u"\uFFFD\uFFFD");
    EXPECT_EQ(file.entries.size(), 11u);
    EXPECT_EQ(file.name, u"Français");
    EXPECT_EQ(file.locale, u"fr");  // an empty locale becomes the code

    EXPECT_EQ(parseLanguageFile("@locale = zh-CN\n@name = \"\"", "zh").locale, u"zh-CN");
    EXPECT_EQ(parseLanguageFile("", "de").locale, u"de");
}

TEST(LanguageFile, EveryLineEndReadsTheSame) {
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        for (const char* start : {"", "\xEF\xBB\xBF"}) {
            const std::string text = std::string(start) + "ui.all = Tout" + lineEnd +
                                     "# ui.none = comment" + lineEnd + lineEnd + "@name = Fr" +
                                     lineEnd + "ui.none = Aucun" + lineEnd;
            const LanguageFile file = parseLanguageFile(text, "fr");
            SCOPED_TRACE(::testing::PrintToString(text));
            EXPECT_EQ(file.entries.size(), 2u);
            EXPECT_EQ(file.entries.count("ui.all") != 0 ? file.entries.at("ui.all") : u"-",
                      u"Tout");
            EXPECT_EQ(file.entries.count("ui.none") != 0 ? file.entries.at("ui.none") : u"-",
                      u"Aucun");
            EXPECT_EQ(file.name, u"Fr");
        }
    }
}

TEST(LanguageFile, Placeholders) {
    using List = std::vector<std::string>;
    EXPECT_EQ(extractPlaceholders(u"%d left · %d/%d"), (List{"%d", "%d", "%d"}));
    EXPECT_EQ(extractPlaceholders(u"%ls (%zu) %.0f %+.1f 100%% %"),
              (List{"%ls", "%zu", "%.0f", "%+.1f", "%"}));
    EXPECT_EQ(extractPlaceholders(u"%-5.2lf|%*d"), (List{"%-5.2lf", "%*d"}));
    EXPECT_EQ(extractPlaceholders(u"no placeholders"), List{});
    EXPECT_EQ(extractPlaceholders(u"%\u4E2D"), List{"%-"});  // reduced to the low 8 bits
}

TEST(StringTable, WithoutLanguageFilesEverythingIsEnglish) {
    StringTable table;
    table.load(test::processScratchRoot() / "no-such-folder", "en");
    EXPECT_FALSE(table.loaded);
    EXPECT_EQ(table.name, u"[en]");
    EXPECT_EQ(table.locale, u"");
    EXPECT_EQ(table.shortName(), u"EN");
    EXPECT_EQ(table.translate("ui.filters"), u"Filters");
    EXPECT_EQ(table.texts.size(), kBuiltinEnglishCount);
    table.load("", "");
    EXPECT_EQ(table.name, u"[]");
}

TEST(StringTable, TranslationsReplaceEnglishOnlyWithTheSamePlaceholders) {
    const auto folder = languageFolderWith("table-placeholders",
                                           "ui.d_left_d_d = 剩余 %d · %d/%d\n"
                                           "ui.d_left_d_d_collected = 只有 %d\n"
                                           "sync.toast = %s 同步\n"
                                           "ui.coords_0f_0f_ls = 坐标 (%.0f, %.0f) %ls\n"
                                           "ui.coords_0f_0f_dist_ls_ls = 坐标 %.1f %.0f %ls %ls\n"
                                           "ui.filters = 筛选\n"
                                           "ui.not_a_builtin_key = 多余\n"
                                           "language.short = 中\n");
    StringTable table;
    table.load(folder, "zh");
    EXPECT_TRUE(table.loaded);
    EXPECT_EQ(table.name, u"[zh]");
    EXPECT_EQ(table.locale, u"zh");
    EXPECT_EQ(table.shortName(), u"中");
    EXPECT_EQ(table.translate("ui.d_left_d_d"), u"剩余 %d · %d/%d");
    EXPECT_EQ(table.translate("ui.d_left_d_d_collected"), u"%d left  ·  %d/%d shown");
    EXPECT_EQ(table.translate("sync.toast"), u"Synced with the game: +%d collected");
    EXPECT_EQ(table.translate("ui.coords_0f_0f_ls"), u"坐标 (%.0f, %.0f) %ls");
    EXPECT_EQ(table.translate("ui.coords_0f_0f_dist_ls_ls"),
              u"Coords (%.0f, %.0f)  ·  Dist %ls  ·  %ls");
    EXPECT_EQ(table.translate("ui.filters"), u"筛选");
    EXPECT_EQ(table.texts.size(), kBuiltinEnglishCount);
    EXPECT_EQ(table.translate("ui.not_a_builtin_key"), u"ui.not_a_builtin_key");
}

TEST(StringTable, MissingKeysGiveTheKeyStableUntilTheNextLoad) {
    StringTable table;
    table.load("", "en");
    const std::u16string& first = table.translate("ui.no_such_key");
    const std::u16string& second = table.translate("ui.no_such_key");
    EXPECT_EQ(first, u"ui.no_such_key");
    EXPECT_EQ(&first, &second);
    // Many more misses do not move the first one.
    for (int i = 0; i < 1000; ++i) {
        (void)table.translate("ui.miss." + std::to_string(i));
    }
    EXPECT_EQ(&table.translate("ui.no_such_key"), &first);
    EXPECT_EQ(first, u"ui.no_such_key");
}

TEST(StringTable, CodesThatAreNoPlainNameNeverReachThePath) {
    const auto folder = languageFolderWith("table-path", "ui.filters = 筛选\n");
    std::filesystem::create_directories(folder / "sub");
    ASSERT_TRUE(platform::replaceFileAtomically(folder / "sub" / "x.txt", "ui.filters = bad\n"));
    StringTable table;
    for (const char* code : {"sub/x", "../table-path/zh", "zh.txt", " zh"}) {
        table.load(folder, code);
        EXPECT_FALSE(table.loaded) << code;
        EXPECT_EQ(table.translate("ui.filters"), u"Filters") << code;
    }
    table.load(folder, "zh");
    EXPECT_TRUE(table.loaded);
}

// Every line that gives no text is noted with its number and a reason a player can act on;
// the lines that give one are not.
TEST(StringTable, RejectedLinesCarryTheirNumberAndWhy) {
    const auto folder = languageFolderWith("table-rejections",
                                           "# a comment\n"                  // 1
                                           "\n"                             // 2
                                           "ui.filters = 筛选\n"            // 3
                                           "no equals sign\n"               // 4
                                           " = no key\n"                    // 5
                                           "ui.all =\n"                     // 6
                                           "ui.none = 第一\n"               // 7
                                           "ui.not_a_builtin_key = 多余\n"  // 8
                                           "ui.d_left_d_d = 剩余 %d\n"      // 9
                                           "ui.none = 无\n"                 // 10
                                           "@locale =\n"                    // 11
                                           "ui.gs = \"\"\n");               // 12
    StringTable table;
    table.load(folder, "zh");
    ASSERT_TRUE(table.loaded);
    EXPECT_EQ(table.translatedCount, 3u);  // ui.filters, ui.none (line 10), ui.gs
    const std::vector<std::pair<int, std::string>> expected = {
        {4, "no '=' (a line is: key = text)"},
        {5, "no key before '='"},
        {6, "no text after '=' for ui.all (an empty text is \"\")"},
        {7, "ui.none is given again on line 10, which is used"},
        {8, "ui.not_a_builtin_key is no text of the plug-in"},
        {9, "ui.d_left_d_d has the placeholders (%d), the English text (%d %d %d)"},
    };
    std::vector<std::pair<int, std::string>> actual;
    for (const LanguageRejection& rejection : table.rejections) {
        actual.emplace_back(rejection.line, rejection.reason);
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(table.translate("ui.none"), u"无");

    table.load(folder, "en");
    EXPECT_TRUE(table.rejections.empty());
    EXPECT_EQ(table.translatedCount, 0u);
}

// Every shipped language file translates every key: nothing falls back to English.
TEST(StringTable, ShippedLanguagesAreComplete) {
    const std::filesystem::path folder = KMAP_SOURCE_DIR "/assets/KarvonaMap/data/lang";
    const std::vector<std::string> codes = listLanguages(folder);
    for (const char* shipped : {"fr", "zh"}) {
        EXPECT_NE(std::find(codes.begin(), codes.end(), shipped), codes.end()) << shipped;
    }
    for (const std::string& code : codes) {
        const auto file = readLanguageFile(folder / (code + ".txt"), code);
        ASSERT_TRUE(file.has_value()) << code;
        EXPECT_EQ(file->entries.size(), kBuiltinEnglishCount) << code;
        StringTable table;
        table.load(folder, code);
        ASSERT_TRUE(table.loaded);
        EXPECT_TRUE(table.rejections.empty())
            << code << " line " << table.rejections[0].line << ": " << table.rejections[0].reason;
        EXPECT_EQ(table.translatedCount, kBuiltinEnglishCount) << code;
        for (size_t i = 0; i < kBuiltinEnglishCount; ++i) {
            const char* key = builtinEnglish[i].key;
            const auto entry = file->entries.find(key);
            ASSERT_NE(entry, file->entries.end()) << code << ": no text for " << key;
            EXPECT_EQ(table.translate(key), entry->second)
                << code << ": " << key << " falls back to English (placeholders differ)";
        }
    }
    StringTable zh;
    zh.load(folder, "zh");
    EXPECT_EQ(zh.name, u"简体中文");
    EXPECT_EQ(zh.locale, u"zh-CN");
    EXPECT_EQ(zh.shortName(), u"中");
    StringTable fr;
    fr.load(folder, "fr");
    EXPECT_EQ(fr.name, u"Français");
    EXPECT_EQ(fr.translate("input.collected"), u"✓ Collecté : ");
}

}  // namespace
}  // namespace kmap
