#include <gtest/gtest.h>

#include <string>

#include "game/minimap_icons.h"
#include "game/text_hash.h"

namespace kmap {
namespace {

TEST(MinimapIconRules, ReadsRulesWithSpacesInTheMatchAndNoSprite) {
    MinimapIconRules rules;
    ASSERT_EQ(rules.parse("# a comment\r\n"
                          "\n"
                          "blip_style_collectible blip_card   Trading Cards \t\r\n"
                          "blip_style_poi\t-\tGas Station\n"
                          "only_a_style\n"
                          "style_and_sprite sprite\n"
                          "style_and_sprite sprite    \n"
                          "blip_style_treasure blip_chest Treasure  Hunts\n"),
              3u);
    const auto& list = rules.rules();
    EXPECT_EQ(list[0].match, "Trading Cards");
    EXPECT_EQ(list[0].style, "blip_style_collectible");
    EXPECT_EQ(list[0].styleHash, textHash("blip_style_collectible"));
    EXPECT_EQ(list[0].spriteHash, textHash("blip_card"));
    EXPECT_EQ(list[1].match, "Gas Station");
    EXPECT_EQ(list[1].sprite, "");
    EXPECT_EQ(list[1].spriteHash, 0u);
    // Inner spaces of the match text are kept as written.
    EXPECT_EQ(list[2].match, "Treasure  Hunts");
}

TEST(MinimapIconRules, CategoryFirstThenGroupExactly) {
    MinimapIconRules rules;
    rules.parse(
        "s1 - Collectibles\n"
        "s2 x Flamingos\n"
        "s3 y Flamingos\n");
    const struct {
        const char* category;
        const char* group;
        int32_t rule;
    } cases[] = {
        {"Flamingos", "Collectibles", 1},  // the category wins over an earlier group rule
        {"Murals", "Collectibles", 0},     // no category rule: the group's
        {"flamingos", "Other", -1},        // exact, case included
        {"Murals", "", -1},
        {"Flamingos ", "Collectibles ", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules.ruleFor(c.category, c.group), c.rule) << c.category << " / " << c.group;
    }
}

TEST(MinimapIconRules, NoRuleGivesTheBuiltInRuleAndLabels) {
    for (const char* text : {"", "label k 0x1234\nlabel * 0x99\n", "# nothing\nonly_one_token\n"}) {
        MinimapIconRules rules;
        ASSERT_EQ(rules.parse(text), 1u) << text;
        const IconRule& rule = rules.rules()[0];
        EXPECT_EQ(rule.match, "Unique Weapon Variant");
        EXPECT_EQ(rule.styleHash, textHash("blip_style_pickup_weapon"));
        EXPECT_EQ(rule.spriteHash, textHash("blip_weapon_pistol"));
        // The labels of a file without rules are dropped too.
        EXPECT_EQ(rules.labelFor('k', 0xABCD), 0xABCDu) << text;
        EXPECT_EQ(rules.labelFor('c', 0xABCD), 0x33e2e9fdu) << text;
    }
    MinimapIconRules missing;
    EXPECT_EQ(missing.load("/no/such/folder/minimap_icons.txt"), 1u);
}

TEST(MinimapIconRules, LabelFor) {
    MinimapIconRules rules;
    rules.parse(
        "label c item\n"
        "label g 0x00C0FFEE\n"
        "label gg 0x1\n"       // the kind must be one character
        "label t something\n"  // neither item nor 0x: ignored
        "label\n"
        "s - Anything\n");
    const struct {
        char kind;
        uint32_t id;
        uint32_t label;
    } cases[] = {
        {'k', 0x41C0FFEE, 0x41C0FFEE},  // built in: kits carry their own id
        {'k', 0, 0x33e2e9fd},           // ... unless there is none: the label of '*'
        {'c', 0x8C21D0A4, 0x8C21D0A4},
        {'g', 0x12345678, 0x00C0FFEE},
        {'t', 0x12345678, 0x33e2e9fd},  // no label of its own: '*'
        {0, 0, 0x33e2e9fd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules.labelFor(c.kind, c.id), c.label) << c.kind << " " << c.id;
    }

    MinimapIconRules starItem;
    starItem.parse("label * item\ns - Anything\n");
    EXPECT_EQ(starItem.labelFor('c', 0x42), 0x42u);
    EXPECT_EQ(starItem.labelFor('c', 0), 0u);
}

TEST(MinimapCatalog, NamesFlagsAndLabels) {
    const auto entries = parseMinimapCatalog(
        "# styles\r\n"
        "blip_style_poi 1 0x33E2E9FD\r\n"
        "blip_flamingo 0\n"
        "blip_chest\n"
        "blip_coin 00 0x\n"
        "blip_card yes 12\n"
        "   \n"
        "blip_anchor 0 0xZZ trailing\n");
    ASSERT_EQ(entries.size(), 6u);
    const struct {
        const char* name;
        bool flag;
        uint32_t label;
    } expected[] = {
        {"blip_style_poi", true, 0x33E2E9FD},
        {"blip_flamingo", false, 0},
        {"blip_chest", true, 0},  // a missing flag counts as on
        {"blip_coin", true, 0},   // only "0" is off; "0x" alone reads as 0
        {"blip_card", true, 0},   // a label without 0x is 0
        {"blip_anchor", false, 0},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].flag, expected[i].flag) << expected[i].name;
        EXPECT_EQ(entries[i].label, expected[i].label) << expected[i].name;
    }
}

TEST(MarkerKeyHash, IsFnv1a64) {
    EXPECT_EQ(markerKeyHash(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(markerKeyHash("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(markerKeyHash("mg:420090"), 0xa926d2a026a799d2ull);
}

}  // namespace
}  // namespace kmap
