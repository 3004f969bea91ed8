// docs/settings.md against the key table: every key documented once under its section, with
// the default, range and names the plug-in really uses, and the documented file with every
// default the one the plug-in writes.
#include "data/settings_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace kmap {
namespace {

// One row of a key table in the document.
struct DocRow {
    std::string section;  // the backticked section in the heading above the table
    std::vector<std::string> keys;
    std::vector<std::string> defaults;  // one per key, or one for all of them
    std::string range;                  // empty when the table has no range column
    std::string line;
};

struct Doc {
    std::vector<DocRow> rows;
    std::string defaultFile;  // the ini block, LF line ends
};

std::string trimmedText(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::vector<std::string> cellsOf(std::string_view line) {
    std::vector<std::string> cells;
    line.remove_prefix(1);
    while (!line.empty()) {
        const size_t bar = line.find('|');
        cells.push_back(trimmedText(line.substr(0, bar)));
        line.remove_prefix(bar == std::string_view::npos ? line.size() : bar + 1);
    }
    return cells;
}

std::vector<std::string> backticked(std::string_view text) {
    std::vector<std::string> quoted;
    for (size_t open = text.find('`'); open != std::string_view::npos;) {
        const size_t close = text.find('`', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        quoted.emplace_back(text.substr(open + 1, close - open - 1));
        open = text.find('`', close + 1);
    }
    return quoted;
}

std::string unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '`' && text.back() == '`') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// "a, b" as {a, b} when it has `count` parts, else the whole text once.
std::vector<std::string> defaultsOf(const std::string& cell, size_t count) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = cell.find(", ", start)) != std::string::npos; start = comma + 2) {
        parts.push_back(unquoted(cell.substr(start, comma - start)));
    }
    parts.push_back(unquoted(cell.substr(start)));
    return parts.size() == count ? parts : std::vector<std::string>{unquoted(cell)};
}

size_t columnOf(const std::vector<std::string>& header, std::string_view starting) {
    for (size_t i = 0; i < header.size(); ++i) {
        if (header[i].rfind(starting, 0) == 0) {
            return i;
        }
    }
    return header.size();
}

Doc readDoc(std::string_view text) {
    Doc doc;
    std::string section;
    std::vector<std::string> header;
    bool inIni = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (inIni) {
            inIni = line != "```";
            if (inIni) {
                doc.defaultFile += std::string(line) + "\n";
            }
            continue;
        }
        inIni = line == "```ini";
        if (line.rfind("## ", 0) == 0) {
            const auto quoted = backticked(line);
            section = quoted.empty() ? "" : quoted.front();
        }
        if (line.empty() || line.front() != '|') {
            header.clear();
            continue;
        }
        const std::vector<std::string> cells = cellsOf(line);
        if (header.empty()) {
            header = cells;
            continue;
        }
        const size_t defaultColumn = columnOf(header, "Default");
        if (header.front() != "Key" || cells.front().rfind("---", 0) == 0 ||
            defaultColumn >= cells.size()) {
            continue;
        }
        DocRow row{section, backticked(cells.front()), {}, "", std::string(line)};
        row.defaults = defaultsOf(cells[defaultColumn], row.keys.size());
        const size_t rangeColumn = columnOf(header, "Range");
        if (rangeColumn < cells.size()) {
            row.range = cells[rangeColumn];
        }
        doc.rows.push_back(row);
    }
    return doc;
}

Doc theDoc() {
    const auto text =
        platform::readWholeFile(std::filesystem::path(KMAP_SOURCE_DIR) / "docs" / "settings.md");
    return readDoc(text.value_or(""));
}

// "lo to hi ..." with the two numbers as read.
bool rangeReads(const std::string& cell, double lo, double hi) {
    char* end = nullptr;
    const double low = std::strtod(cell.c_str(), &end);
    if (end == cell.c_str() || std::string_view(end).rfind(" to ", 0) != 0) {
        return false;
    }
    const char* highText = end + 4;
    const double high = std::strtod(highText, &end);
    return end != highText && low == lo && high == hi;
}

const char* sectionHeader(SettingSection section) {
    switch (section) {
        case SettingSection::Keys:
            return "[keys]";
        case SettingSection::Overlay:
            return "[overlay]";
        case SettingSection::Calibration:
            return "[calibration]";
    }
    return "";
}

TEST(SettingKeys, EveryKeyIsDocumentedOnceWithItsDefaultAndRange) {
    const Doc doc = theDoc();
    ASSERT_FALSE(doc.rows.empty()) << "no key tables found in docs/settings.md";
    const Settings defaults;
    std::map<std::string, int> documented;
    for (const DocRow& row : doc.rows) {
        for (size_t i = 0; i < row.keys.size(); ++i) {
            const std::string& name = row.keys[i];
            ++documented[name];
            const SettingKey* key = findSettingKey(name);
            if (key == nullptr || name != key->name) {
                ADD_FAILURE() << "docs/settings.md names `" << name << "`, which is no key";
                continue;
            }
            SCOPED_TRACE("docs/settings.md: " + row.line);
            EXPECT_EQ(row.section, sectionHeader(key->section));
            const std::string& def =
                row.defaults.size() == row.keys.size() ? row.defaults[i] : row.defaults[0];
            // A language is detected at start; a key without a default is documented as none.
            std::string written = settingText(*key, defaults);
            if (key->type == SettingType::Language) {
                written = "detected";
            } else if (key->type == SettingType::Hotkey && written.empty()) {
                written = "none";
            }
            EXPECT_EQ(def, written) << name << "'s default";
            if (key->alias != nullptr) {
                EXPECT_NE(row.line.find(std::string("`") + key->alias + "`"), std::string::npos)
                    << name << " is also read as " << key->alias;
            }
            EXPECT_EQ(row.line.find("written only when") != std::string::npos,
                      key->writtenOnlyWhenSet)
                << name << " is written " << (key->writtenOnlyWhenSet ? "only when set" : "always");
            switch (key->type) {
                case SettingType::Integer:
                case SettingType::Float:
                    EXPECT_TRUE(rangeReads(row.range, key->lo, key->hi))
                        << name << "'s range is " << key->lo << " to " << key->hi;
                    break;
                case SettingType::Real:
                    if (key->hasRange) {
                        EXPECT_TRUE(rangeReads(row.range, key->lo, key->hi))
                            << name << "'s range is " << key->lo << " to " << key->hi;
                    } else {
                        EXPECT_EQ(row.range.rfind(
                                      key->keepBelow > 0 ? "any value except 0" : "any value", 0),
                                  0u)
                            << name;
                    }
                    break;
                case SettingType::Bool:
                    EXPECT_EQ(row.range, "yes/no") << name;
                    break;
                case SettingType::Choice:
                    for (const SettingName& choice : key->names) {
                        EXPECT_NE(row.range.find(std::string("`") + choice.text + "`"),
                                  std::string::npos)
                            << name << " reads " << choice.text;
                    }
                    break;
                case SettingType::Hotkey:
                case SettingType::Language:
                case SettingType::Text:
                    break;
            }
        }
    }
    for (const SettingKey& key : settingKeys()) {
        EXPECT_EQ(documented[key.name], 1) << "`" << key.name << "` in docs/settings.md";
    }
}

TEST(SettingKeys, TheDocumentedDefaultFileIsTheOneWritten) {
    std::string written = Settings().serialize();
    for (size_t cr; (cr = written.find('\r')) != std::string::npos;) {
        written.erase(cr, 1);
    }
    EXPECT_EQ(theDoc().defaultFile, written);
}

}  // namespace
}  // namespace kmap
