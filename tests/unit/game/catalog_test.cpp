#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/game_item_catalog.h"
#include "overlay/learned_items.h"
#include "game/text_hash.h"
#include "platform/files.h"
#include "scratch_folder.h"

namespace kmap {
namespace {

TEST(TextHash, KnownValuesAndCaseFolding) {
    // Jenkins' one-at-a-time hash of the text with A-Z lowered.
    const struct {
        std::string_view text;
        uint32_t hash;
    } cases[] = {
        {"", 0},
        {"a", 0xCA2E9442},
        {"A", 0xCA2E9442},
        {"the quick brown fox jumps over the lazy dog", 0x2D1643CE},
        {"The Quick Brown Fox Jumps Over The Lazy Dog", 0x2D1643CE},
        {"completionstate", 0x9164BFEF},
        {"CompletionState", 0x9164BFEF},
        // The bytes either side of A-Z and those above 0x7F keep their value.
        {"@", 0x93BFA76D},
        {"[", 0x5C6338AD},
        {"\xC3\xA4", 0xDBE95BC1},
        {"\xC3\x84", 0x0FE1C3A9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textHash(c.text), c.hash) << c.text;
    }
}

TEST(GameItemCatalog, ReadsItemsPoolsAndCounts) {
    GameItemCatalog catalog;
    ASSERT_TRUE(
        catalog.parse("1A2B3C4D c gs:100 extra tokens ignored\r\n"
                      "0000000a p chests\n"
                      "0000000B p chests\n"
                      "0000000C s feathers\n"
                      "0000000D s feathers\n"
                      "= feathers mg:1\n"
                      "= feathers mg:2\n"
                      "@ chests gs:7\n"
                      "@ chests gs:8\n"
                      "\tDEADBEEF   n chests\n"
                      "0000000E z unknown_kind\n"
                      "0000000F q robberies\n"));
    ASSERT_EQ(catalog.items().size(), 8u);
    const GameItem* first = catalog.find(0x1A2B3C4D);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, 'c');
    EXPECT_EQ(first->name, "gs:100");
    EXPECT_EQ(catalog.find(0x0000000A)->kind, 'p');
    EXPECT_EQ(catalog.find(0xDEADBEEF)->name, "chests");
    EXPECT_EQ(catalog.find(0x0000000E)->kind, 'z');
    EXPECT_EQ(catalog.find(0x12345678), nullptr);

    const CountPool* feathers = catalog.countPool("feathers");
    ASSERT_NE(feathers, nullptr);
    EXPECT_EQ(feathers->count, 2u);
    EXPECT_EQ(feathers->markers, (std::vector<std::string>{"mg:1", "mg:2"}));
    ASSERT_NE(catalog.positionPool("chests"), nullptr);
    EXPECT_EQ(*catalog.positionPool("chests"), (std::vector<std::string>{"gs:7", "gs:8"}));
    EXPECT_EQ(catalog.poolItemCount("chests"), 2u);  // the two p items; n does not count
    EXPECT_EQ(catalog.poolItemCount("robberies"), 1u);
    EXPECT_EQ(catalog.poolItemCount("feathers"), 0u);
    // Names compare whole and case-sensitively.
    EXPECT_EQ(catalog.positionPool("Chests"), nullptr);
    EXPECT_EQ(catalog.countPool("feather"), nullptr);
}

TEST(GameItemCatalog, SkipsLinesThatFitNoRow) {
    const char* skipped[] = {
        "1234567 c gs:1",     // id of 7 characters
        "123456789 c gs:1",   // id of 9 characters
        "1234567G c gs:1",    // not hexadecimal
        "0x123456 c gs:1",    // strtoul would take the prefix; not eight hex digits
        "-1234567 c gs:1",    // sign
        "12345678 cc gs:1",   // kind longer than one character
        "12345678 c",         // two tokens
        "# 12345678 c gs:1",  // a comment is just a line that fits nothing
        "= onlypool",         // pool line without a key
        "",
    };
    for (const char* line : skipped) {
        GameItemCatalog catalog;
        EXPECT_FALSE(catalog.parse(line)) << line;
        EXPECT_TRUE(catalog.items().empty()) << line;
    }
}

TEST(GameItemCatalog, FirstIdWinsForIndexAndPoolCounts) {
    GameItemCatalog catalog;
    ASSERT_TRUE(
        catalog.parse("00000001 s feathers\n"
                      "00000001 p chests\n"
                      "00000001 s feathers\n"
                      "00000002 p chests\n"));
    EXPECT_EQ(catalog.items().size(), 2u);
    EXPECT_EQ(catalog.find(1)->kind, 's');
    EXPECT_EQ(catalog.countPool("feathers")->count, 1u);
    EXPECT_EQ(catalog.poolItemCount("chests"), 1u);
}

TEST(GameItemCatalog, PoolsAloneLoadButReportNoItems) {
    GameItemCatalog catalog;
    EXPECT_FALSE(catalog.parse("= feathers mg:1\n@ chests gs:1\n"));
    EXPECT_NE(catalog.countPool("feathers"), nullptr);
    EXPECT_NE(catalog.positionPool("chests"), nullptr);
    // A later parse clears the earlier contents.
    EXPECT_TRUE(catalog.parse("00000003 c gs:3\n"));
    EXPECT_EQ(catalog.countPool("feathers"), nullptr);
    EXPECT_EQ(catalog.items().size(), 1u);
}

class LearnedItemsFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = test::freshScratchFolder(std::string("learned_") + info->name());
        path_ = folder_ / "learned_items.txt";
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    std::string contents() const { return platform::readWholeFile(path_).value_or("<missing>"); }

    std::filesystem::path folder_;
    std::filesystem::path path_;
};

constexpr const char* kLearnedHeader =
    "# Learnt by KarvonaNativeMap: game id of a collectible matched by position -> its map "
    "marker.\n"
    "# A wrong line can be deleted; the pair is learnt again at the next pickup of that item.\n";

TEST_F(LearnedItemsFile, NewFileGetsHeaderOnceThenOneLinePerPair) {
    LearnedItems learned;
    learned.load(path_);
    EXPECT_EQ(learned.size(), 0u);
    EXPECT_TRUE(learned.learn(0xAB, "gs:12"));
    EXPECT_TRUE(learned.learn(0x1234ABCD, "mg:7"));
    EXPECT_FALSE(learned.learn(0xAB, "gs:99"));  // known id, other key: nothing written
    EXPECT_FALSE(learned.learn(0xCD, ""));
    EXPECT_EQ(contents(), std::string(kLearnedHeader) + "000000AB gs:12\n1234ABCD mg:7\n");

    LearnedItems again;
    again.load(path_);
    ASSERT_NE(again.find(0xAB), nullptr);
    EXPECT_EQ(*again.find(0xAB), "gs:12");
    EXPECT_EQ(*again.find(0x1234ABCD), "mg:7");
    EXPECT_TRUE(again.learn(0xEF, "gs:3"));
    EXPECT_EQ(contents(),
              std::string(kLearnedHeader) + "000000AB gs:12\n1234ABCD mg:7\n000000EF gs:3\n");
}

TEST_F(LearnedItemsFile, ExistingFileGetsNoHeaderAndItsLastLineStaysWhole) {
    ASSERT_TRUE(platform::appendToFile(path_, "00000001 gs:1"));  // no line end at the end
    LearnedItems learned;
    learned.load(path_);
    EXPECT_EQ(*learned.find(1), "gs:1");
    EXPECT_TRUE(learned.learn(2, "gs:2"));
    EXPECT_EQ(contents(), "00000001 gs:1\n00000002 gs:2\n");
}

TEST(LearnedItems, ReadsPairsFirstWinsAndSkipsMalformedLines) {
    LearnedItems learned;
    learned.parse(
        "# comment 00000001 gs:0\n"
        "\n"
        "00000001 gs:1\r\n"
        "00000001 gs:other\n"
        "0000002 gs:short\n"
        "00000003\n"
        "0000000x gs:bad\n"
        " 00000004 gs:4 trailing\n");
    EXPECT_EQ(learned.size(), 2u);
    EXPECT_EQ(*learned.find(1), "gs:1");
    EXPECT_EQ(*learned.find(4), "gs:4");
    EXPECT_EQ(learned.find(3), nullptr);
    // No path: learning keeps the pair in memory only.
    EXPECT_TRUE(learned.learn(5, "gs:5"));
    EXPECT_EQ(*learned.find(5), "gs:5");
}

}  // namespace
}  // namespace kmap
