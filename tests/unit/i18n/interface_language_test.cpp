#include "i18n/interface_language.h"

#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"
#include "platform/files.h"
#include "scratch_folder.h"

namespace kmap {
namespace {

// A player's language file with more broken lines than are listed: the summary, the first
// rejections with their line numbers, and how many more there are; the texts it gave are used.
TEST(InterfaceLanguage, LogsTheRejectedLinesOfAFileBounded) {
    test::ScratchFolder folder;
    std::string text = "ui.filters = Filtres\n";
    for (int i = 0; i < 25; ++i) {
        text += "broken line " + std::to_string(i) + "\n";  // lines 2 to 26
    }
    text += "ui.no_such_key = x\n";  // line 27
    ASSERT_TRUE(platform::replaceFileAtomically(folder.path() / "de.txt", text));

    test::LogCapture log;
    StringTable strings;
    loadInterfaceLanguage(strings, folder.path(), "de");
    EXPECT_EQ(strings.translate("ui.filters"), u"Filtres");
    const std::vector<std::string> lines = log.messages();
    ASSERT_EQ(lines.size(), 2 + kLoggedLanguageRejections);
    EXPECT_EQ(lines[0], "Language file de.txt: 1 text(s) translated, 26 line(s) rejected");
    EXPECT_EQ(lines[1], "Language file de.txt line 2 rejected: no '=' (a line is: key = text)");
    EXPECT_EQ(lines[kLoggedLanguageRejections],
              "Language file de.txt line 21 rejected: no '=' (a line is: key = text)");
    EXPECT_EQ(lines.back(), "Language file de.txt: 6 more rejected line(s) not listed");
}

TEST(InterfaceLanguage, TellsOfAMissingFileButNotOfEnglish) {
    test::ScratchFolder folder;
    ASSERT_TRUE(platform::replaceFileAtomically(folder.path() / "fr.txt", "ui.filters = F\n"));
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"en", {}},
        {"", {}},
        {"xx", {"Language file xx.txt not found in data/lang: the English texts are used"}},
        {"fr", {"Language file fr.txt: 1 text(s) translated, 0 line(s) rejected"}},
    };
    for (const auto& [code, expected] : cases) {
        test::LogCapture log;
        StringTable strings;
        loadInterfaceLanguage(strings, folder.path(), code);
        EXPECT_EQ(log.messages(), expected) << code;
    }
}

}  // namespace
}  // namespace kmap
