// The Settings tab's table of rows: what the menu list takes from it, and the player's guide
// held to it (every row in order under its English label, and the count the guide writes).

#include "model/setting_rows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../ui/ui_fixture.h"
#include "i18n/builtin_texts.h"
#include "model/menu_list.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kmap {
namespace {

// The first cells of the table under "### The Settings tab" of docs/guide.md, and the number
// word of its "N rows" line.
struct GuideRows {
    std::string count;
    std::vector<std::string> labels;
};

GuideRows guideRows() {
    GuideRows rows;
    const auto text =
        platform::readWholeFile(std::filesystem::path(KMAP_SOURCE_DIR) / "docs" / "guide.md");
    if (!text) {
        return rows;
    }
    const std::string& guide = *text;
    size_t at = guide.find("### The Settings tab\n");
    if (at == std::string::npos) {
        return rows;
    }
    const size_t end = guide.find("\n### ", at + 1);
    const std::string section = guide.substr(at, end == std::string::npos ? end : end - at);
    size_t line = 0;
    while (line < section.size()) {
        const size_t next = section.find('\n', line);
        const std::string text = section.substr(line, next - line);
        line = next == std::string::npos ? section.size() : next + 1;
        const size_t rowsWord = text.find(" rows");
        if (rows.count.empty() && rowsWord != std::string::npos && text.rfind("| ", 0) != 0) {
            rows.count = text.substr(0, rowsWord);
        }
        if (text.rfind("| ", 0) == 0 && text.find("|---") == std::string::npos) {
            const size_t cell = text.find(" |", 2);
            rows.labels.push_back(text.substr(2, cell - 2));
        }
    }
    if (!rows.labels.empty()) {
        rows.labels.erase(rows.labels.begin());  // the header
    }
    return rows;
}

bool hasBuiltinText(const char* key) {
    for (const BuiltinText& text : builtinEnglish) {
        if (std::string(text.key) == key) {
            return true;
        }
    }
    return false;
}

std::string numberWord(size_t n) {
    static const char* const kOnes[] = {"",        "One",     "Two",       "Three",    "Four",
                                        "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                        "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                        "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
    static const char* const kTens[] = {"", "", "Twenty", "Thirty", "Forty"};
    if (n < 20) {
        return kOnes[n];
    }
    std::string word = kTens[n / 10];
    if (n % 10 != 0) {
        std::string ones = kOnes[n % 10];
        ones[0] = static_cast<char>(ones[0] - 'A' + 'a');
        word += "-" + ones;
    }
    return word;
}

TEST(SettingRows, TheGuideListsEveryRowInOrderAndCountsThem) {
    auto state = test::makeState();
    state->importWaiting = 2;  // the guide shows the import row with two files waiting
    const GuideRows guide = guideRows();
    std::vector<std::string> labels;
    std::u16string buffer;
    for (const SettingRow& row : settingRows()) {
        labels.push_back(toNarrow(settingLabel(*state, row.id, buffer)));
    }
    EXPECT_EQ(guide.labels, labels) << "docs/guide.md, The Settings tab";
    EXPECT_EQ(guide.count, numberWord(labels.size())) << "docs/guide.md: \"N rows\"";
}

TEST(SettingRows, EachRowIsWholeAndTheMenuListsThemInOrder) {
    std::set<CommandId> ids;
    for (const SettingRow& row : settingRows()) {
        EXPECT_TRUE(ids.insert(row.id).second) << static_cast<int>(row.id);
        if (row.minus != CommandId::None) {
            EXPECT_TRUE(ids.insert(row.minus).second) << static_cast<int>(row.minus);
            EXPECT_EQ(settingRowOf(row.minus), &row);
        }
        EXPECT_EQ(settingRowOf(row.id), &row);
        EXPECT_TRUE(hasBuiltinText(row.labelKey)) << row.labelKey;
        EXPECT_NE(row.value, nullptr) << row.labelKey;
        EXPECT_NE(row.action, nullptr) << row.labelKey;
    }
    EXPECT_EQ(settingRowOf(CommandId::None), nullptr);
    EXPECT_EQ(settingRowOf(CommandId::CloseMenu), nullptr);

    auto state = test::makeState();
    state->menuTab = MenuTab::Settings;
    buildMenuRows(*state, PlayerState{});
    ASSERT_EQ(state->menuRows.size(), settingRows().size());
    for (size_t i = 0; i < state->menuRows.size(); ++i) {
        EXPECT_EQ(state->menuRows[i].kind, RowKind::SettingRow);
        EXPECT_EQ(state->menuRows[i].settingId, settingRows()[i].id);
    }
}

}  // namespace
}  // namespace kmap
