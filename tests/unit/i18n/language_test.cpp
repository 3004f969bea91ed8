#include "i18n/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "scratch_folder.h"
#include "platform/ui_language.h"

namespace kmap {
namespace {

std::filesystem::path folderWith(const char* name, const std::vector<std::string>& files) {
    const std::filesystem::path folder = test::freshScratchFolder(name);
    for (const std::string& file : files) {
        EXPECT_TRUE(platform::replaceFileAtomically(folder / file, "x=y\n"));
    }
    return folder;
}

TEST(Language, CodesAreOnlyLettersDigitsDashAndUnderscore) {
    EXPECT_EQ(normalizeLanguageCode("zh-CN"), "zh-CN");
    EXPECT_EQ(normalizeLanguageCode("pt_BR9"), "pt_BR9");
    EXPECT_EQ(normalizeLanguageCode(std::u16string(u"fr-FR")), "fr-FR");
    for (const char* bad : {"", "a.b", "en (2)", "en copy", "../en", "..\\en", "de/at", "é"}) {
        EXPECT_EQ(normalizeLanguageCode(bad), "") << bad;
    }
    EXPECT_EQ(normalizeLanguageCode(std::u16string(u"中文")), "");
}

TEST(Language, ListsOnlyValidTxtFilesSorted) {
    const auto folder =
        folderWith("lang-list", {"zh.txt", "en.txt", "fr.txt", "zh-CN.txt", "fr.backup.txt",
                                 "de (2).txt", "it.TXT", "es.txt.bak", "ko", ".txt"});
    std::filesystem::create_directories(folder / "sub.txt");
    EXPECT_EQ(listLanguages(folder), (std::vector<std::string>{"en", "fr", "zh", "zh-CN"}));
    EXPECT_TRUE(listLanguages(folder / "missing").empty());
}

TEST(Language, CyclingWrapsAndIgnoresCase) {
    const auto folder = folderWith("lang-cycle", {"en.txt", "fr.txt", "zh.txt"});
    std::string code = "en";
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        code = nextLanguage(folder, code);
        seen.push_back(code);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"fr", "zh", "en"}));
    EXPECT_EQ(nextLanguage(folder, "ZH"), "en");
    EXPECT_EQ(nextLanguage(folder, "de"), "en");
    EXPECT_EQ(nextLanguage(folder, ""), "en");
    EXPECT_EQ(nextLanguage(folder / "missing", "Klingon"), "Klingon");
    // The shipped folder has no en.txt: the built-in English still takes its turn.
    const auto shipped = folderWith("lang-cycle-shipped", {"fr.txt", "zh.txt", "de.txt"});
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        code = nextLanguage(shipped, code);
        seen.push_back(code);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"fr", "zh", "de", "en"}));
}

TEST(Language, SystemLocaleMatchesAFileOrFallsBackToEnglish) {
    const auto onlyZh = folderWith("lang-match-zh", {"zh.txt"});
    const auto regional = folderWith("lang-match-region", {"zh.txt", "zh-CN.txt"});
    const auto none = folderWith("lang-match-none", {"fr.txt"});
    EXPECT_EQ(matchLanguage(onlyZh, u"zh-CN"), "zh");
    EXPECT_EQ(matchLanguage(regional, u"zh-CN"), "zh-CN");
    EXPECT_EQ(matchLanguage(none, u"zh-CN"), "en");
    EXPECT_EQ(matchLanguage(onlyZh, u"zh/../../x"), "en");
    EXPECT_EQ(matchLanguage(onlyZh, u""), "en");
    EXPECT_EQ(detectLanguage(onlyZh, u"zh-Hans-CN"), "zh");
    EXPECT_EQ(detectLanguage(onlyZh, u""), "en");
    // Whatever this machine prefers, the answer is a file of the folder or English.
    const std::string detected = detectLanguage(regional);
    EXPECT_TRUE(detected == "en" || detected == "zh" || detected == "zh-CN") << detected;
}

TEST(Language, PosixLocaleValuesBecomeLocaleNames) {
    EXPECT_EQ(platform::localeNameFromPosixLocale("zh_CN.UTF-8"), u"zh-CN");
    EXPECT_EQ(platform::localeNameFromPosixLocale("fr_FR@euro"), u"fr-FR");
    EXPECT_EQ(platform::localeNameFromPosixLocale("de"), u"de");
    EXPECT_EQ(platform::localeNameFromPosixLocale("C.UTF-8"), u"");
    EXPECT_EQ(platform::localeNameFromPosixLocale("POSIX"), u"");
    EXPECT_EQ(platform::localeNameFromPosixLocale(""), u"");
}

}  // namespace
}  // namespace kmap
