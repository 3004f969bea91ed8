// Every plain-text file of the script thread reads the same whatever editor saved it: LF,
// CR LF or CR line ends, a byte-order mark or none, a last line end or none.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "game/game_item_catalog.h"
#include "overlay/learned_items.h"
#include "game/probe_files.h"

namespace kmap {
namespace {

std::string describeGameItems(std::string_view text) {
    GameItemCatalog catalog;
    (void)catalog.parse(text);
    std::string out;
    for (const GameItem& item : catalog.items()) {
        char line[96];
        std::snprintf(line, sizeof line, "%X %c %s|", item.id, item.kind, item.name.c_str());
        out += line;
    }
    const auto* pool = catalog.positionPool("chests");
    return out + "pool " + std::to_string(pool != nullptr ? pool->size() : 0);
}

std::string describeLearnedItems(std::string_view text) {
    LearnedItems learned;
    learned.parse(text);
    std::string out = std::to_string(learned.size());
    for (uint32_t id : {0xAu, 0xBu}) {
        const std::string* key = learned.find(id);
        out += "|" + (key != nullptr ? *key : "-");
    }
    return out;
}

std::string describeProbeNames(std::string_view text) {
    std::string out;
    for (const std::string& name : parseProbeNames(text)) {
        out += name + "|";
    }
    return out;
}

std::string describeStatProbe(std::string_view text) {
    std::string out;
    for (const StatProbeEntry& entry : parseStatProbe(text)) {
        out += entry.name + (entry.isBool ? " bool " : " int ") + std::to_string(entry.hash) + " " +
               std::to_string(entry.index) + "|";
    }
    return out;
}

TEST(GameTextFiles, ReadTheSameWithEveryLineEndAndAByteOrderMark) {
    struct Reader {
        const char* file;
        std::function<std::string(std::string_view)> describe;
        std::string text;  // with LF line ends
        std::string read;
    };
    const Reader readers[] = {
        {"game_items.txt", describeGameItems,
         "00000001 c gs:1\n0000000A p chests\n@ chests gs:10\n@ chests gs:11\n0000000B n chests\n",
         "1 c gs:1|A p chests|B n chests|pool 2"},
        {"learned_items.txt", describeLearnedItems,
         "0000000A gs:5\n# a hand-written comment\n0000000B mg:6\n", "2|gs:5|mg:6"},
        {"probe_names.txt", describeProbeNames, "first\n# comment\n\nsecond  \n0x1F\n",
         "first|second|0x1F|"},
        {"stat_probe.txt", describeStatProbe, "a.b int 0x1 0x2\n# c int 0x3 0x4\nd bool 0x5 0x6\n",
         "a.b int 1 2|d bool 5 6|"},
    };
    for (const Reader& reader : readers) {
        ASSERT_EQ(reader.describe(reader.text), reader.read) << reader.file;
        for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
            for (const char* start : {"", "\xEF\xBB\xBF"}) {
                for (bool lastLineEnd : {true, false}) {
                    std::string text = start;
                    for (char c : reader.text) {
                        text += c == '\n' ? std::string(lineEnd) : std::string(1, c);
                    }
                    if (!lastLineEnd) {
                        text.resize(text.size() - std::string(lineEnd).size());
                    }
                    EXPECT_EQ(reader.describe(text), reader.read)
                        << reader.file << ": " << ::testing::PrintToString(text);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kmap
