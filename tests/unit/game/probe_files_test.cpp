#include <gtest/gtest.h>

#include "game/probe_files.h"
#include "game/text_hash.h"

namespace kmap {
namespace {

TEST(ProbeNames, TrimsEndsAndSkipsCommentsAndBlankLines) {
    auto names = parseProbeNames("first\r\n# comment\n\n   \r\n  two words  \r\nlast");
    EXPECT_EQ(names, (std::vector<std::string>{"first", "  two words", "last"}));
}

TEST(ProbeNames, HexNamesAreNumbersOthersAreCaseFoldedHashes) {
    struct Case {
        const char* name;
        uint32_t expected;
    };
    const Case cases[] = {
        {"0x1A2b3C4d", 0x1A2B3C4D},
        {"0x00ff", 0xFF},
        {"0x12zz", 0x12},  // digits up to the first other character
        {"0x", 0},
        {"0x123456789", 0xFFFFFFFF},  // beyond 32 bits saturates
    };
    for (const auto& c : cases) {
        EXPECT_EQ(probeNameHash(c.name), c.expected) << c.name;
    }
    EXPECT_EQ(probeNameHash("Chest_Item"), textHash("chest_item"));
    EXPECT_EQ(probeNameHash("CHEST_ITEM"), probeNameHash("chest_item"));
    EXPECT_EQ(probeNameHash("0X10"), textHash("0x10"));  // only a lower-case prefix is a number
}

TEST(StatProbeFile, ReadsFourTokensAndSkipsWhatDoesNotFit) {
    auto entries = parseStatProbe(
        "count.chests int 0xABC 0x0 extra\n"
        "flag.done bool 0x1234abcd 0x00000010\r\n"
        "# int 0x100 0x1\n"
        "#name int 0x100 0x1\n"
        "caps Int 0x100 0x1\n"
        "short int 0x 0x1\n"
        "nohex int 0xZZZ 0x1\n"
        "noprefix int 1000 0x1\n"
        "three int 0x100\n"
        "upper int 0X100 0x1\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "count.chests");
    EXPECT_FALSE(entries[0].isBool);
    EXPECT_EQ(entries[0].hash, 0xABCu);
    EXPECT_EQ(entries[0].index, 0u);
    EXPECT_EQ(entries[1].name, "flag.done");
    EXPECT_TRUE(entries[1].isBool);
    EXPECT_EQ(entries[1].hash, 0x1234ABCDu);
    EXPECT_EQ(entries[1].index, 0x10u);
}

TEST(StatProbeSummary, GroupsByNameWithoutHexTailAndCountsOwners) {
    struct Case {
        const char* name;
        const char* key;
    };
    const Case keys[] = {
        {"stunt.0000ABCD", "stunt"},
        {"stunt.0000abcd", "stunt"},
        {"stunt.ABCDE", "stunt.ABCDE"},          // 5 digits
        {"stunt.0000ABCDE", "stunt.0000ABCDE"},  // 9 digits
        {"stunt.0000ABCG", "stunt.0000ABCG"},
        {"a.b.12345678", "a.b"},
        {"plain", "plain"},
    };
    for (const auto& c : keys) {
        EXPECT_EQ(statProbeGroupKey(c.name), c.key) << c.name;
    }

    std::vector<std::string_view> names = {"stunt.00000001", "other", "stunt.00000002"};
    std::vector<std::string> results = {
        " | owner 0: valid=1 ok=1 value=3 | owner story000: valid=1 ok=1 value=0",
        " | owner 0: valid=0 ok=0 value=0 | owner story000: valid=1 ok=1 value=-2",
        " | owner 0: valid=1 ok=1 value=0 | owner story000: valid=1 ok=1 value=9",
    };
    auto groups = summarizeStatProbe(names, results);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].key, "stunt");
    EXPECT_EQ(groups[0].lines, 2);
    EXPECT_EQ(groups[0].ownerZeroAnswered, 2);
    EXPECT_EQ(groups[0].ownerZeroNonZero, 1);
    EXPECT_EQ(groups[0].ownerStoryAnswered, 2);
    EXPECT_EQ(groups[0].ownerStoryNonZero, 1);
    EXPECT_EQ(groups[1].key, "other");
    EXPECT_EQ(groups[1].ownerZeroAnswered, 0);
    EXPECT_EQ(groups[1].ownerStoryNonZero, 1);
}

}  // namespace
}  // namespace kmap
