#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "data/category_rules.h"

namespace kmap {
namespace {

using GroupSpec = std::pair<std::string, std::vector<std::string>>;

MarkerDatabase make(int32_t source, const std::vector<GroupSpec>& groups) {
    MarkerDatabase db;
    db.source = source;
    for (const auto& [groupName, categoryNames] : groups) {
        Group group;
        group.name = groupName;
        for (const std::string& name : categoryNames) {
            Category category;
            category.name = name;
            category.groupIndex = static_cast<int32_t>(db.groups.size());
            group.categoryIndices.push_back(static_cast<int32_t>(db.categories.size()));
            db.categories.push_back(category);
        }
        db.groups.push_back(group);
    }
    return db;
}

std::vector<bool> visibility(const MarkerDatabase& db) {
    std::vector<bool> flags;
    for (const Category& category : db.categories) {
        flags.push_back(category.visible);
    }
    return flags;
}

std::vector<bool> expansion(const MarkerDatabase& db) {
    std::vector<bool> flags;
    for (const Group& group : db.groups) {
        flags.push_back(group.expanded);
    }
    return flags;
}

struct PresetCase {
    const char* what;
    int32_t source;
    std::vector<GroupSpec> groups;
    std::vector<bool> visible;
    std::vector<bool> expanded;
};

class CorePreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(CorePreset, ShowsAndUnfolds) {
    const PresetCase& c = GetParam();
    MarkerDatabase db = make(c.source, c.groups);
    // Start from the opposite of everything, so the preset must reset each flag itself.
    setAllVisible(db, true);
    for (Group& group : db.groups) {
        group.expanded = true;
    }
    applyCorePreset(db);
    EXPECT_EQ(visibility(db), c.visible);
    EXPECT_EQ(expansion(db), c.expanded);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CorePreset,
    ::testing::Values(PresetCase{"only the first two groups unfold",
                                 kSourceMapGenie,
                                 {{"Collectibles", {"Packages", "Tags"}},
                                  {"Locations", {"Shop"}},
                                  {"Treasure Hunts", {"Clue", "Chest"}}},
                                 {true, true, false, true, true},
                                 {true, false, false}},
                      PresetCase{"points of interest by category keyword",
                                 kSourceMapGenie,
                                 {{"Misc", {"Garage"}},
                                  {"Misc 2", {"Hotel"}},
                                  {"Points of Interest",
                                   {"Safehouse", "Ammunition Store", "Gas Station", "BANK"}}},
                                 {false, false, true, true, false, true},
                                 {false, false, true}},
                      PresetCase{"a collectible group wins over points of interest",
                                 kSourceMapGenie,
                                 {{"Collectible Points of Interest", {"Gas Station", "Statue"}}},
                                 {true, true},
                                 {true}},
                      PresetCase{
                          "MapGenie group names are lowered",
                          kSourceMapGenie,
                          {{"Other", {"x"}}, {"AHOL", {"Ahol Spots"}}, {"STUNT jumps", {"Jump"}}},
                          {false, true, true},
                          {false, true, false}},
                      PresetCase{"Gamersky category names keep their case",
                                 kSourceGamersky,
                                 {{"重要收集品", {"ahol", "Ahol", "藏身处 A", "商店"}}},
                                 {false, true, true, false},
                                 {true}},
                      PresetCase{"only the first Gamersky group can unfold",
                                 kSourceGamersky,
                                 {{"地点", {"商店"}}, {"收藏品", {"雕塑", "其他"}}},
                                 {false, true, false},
                                 {false, false}},
                      PresetCase{"a Gamersky group needs a group keyword",
                                 kSourceGamersky,
                                 {{"地点", {"藏身处"}}, {"重要", {"彩蛋"}}},
                                 {false, true},
                                 {false, false}},
                      PresetCase{"nothing matches: the first group shows whole",
                                 kSourceMapGenie,
                                 {{"Locations", {"Shop", "Bar"}}, {"Other", {"x"}}},
                                 {true, true, false},
                                 {true, false}},
                      PresetCase{"a matching group without categories still falls back",
                                 kSourceGamersky,
                                 {{"重要", {}}, {"地点", {"商店"}}},
                                 {false},
                                 {true, false}},
                      PresetCase{"no groups", kSourceMapGenie, {}, {}, {}}),
    [](const ::testing::TestParamInfo<PresetCase>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(CategoryRules, ToggleGroupVisibilityHidesAnyThenShowsAll) {
    MarkerDatabase db = make(kSourceMapGenie, {{"a", {"1", "2", "3", "4", "5"}}, {"b", {"6"}}});
    db.categories[2].visible = true;
    toggleGroupVisibility(db, 0);
    EXPECT_EQ(visibility(db), (std::vector<bool>{false, false, false, false, false, false}));
    toggleGroupVisibility(db, 0);
    EXPECT_EQ(visibility(db), (std::vector<bool>{true, true, true, true, true, false}));
    for (int32_t outOfRange : {-1, 2, 1000}) {
        toggleGroupVisibility(db, outOfRange);
    }
    EXPECT_EQ(visibility(db), (std::vector<bool>{true, true, true, true, true, false}));
}

TEST(CategoryRules, SetAllVisibleLeavesExpansion) {
    MarkerDatabase db = make(kSourceGamersky, {{"a", {"1"}}, {"b", {"2", "3"}}});
    db.groups[1].expanded = true;
    setAllVisible(db, true);
    EXPECT_EQ(visibility(db), (std::vector<bool>{true, true, true}));
    setAllVisible(db, false);
    EXPECT_EQ(visibility(db), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(expansion(db), (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace kmap
