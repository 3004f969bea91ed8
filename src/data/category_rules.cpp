#include "data/category_rules.h"

#include <string>
#include <string_view>

#include "platform/utf.h"

namespace kmap {

namespace {

// The Gamersky names are Chinese and compared as read; the MapGenie names are English and
// compared after lowering A-Z.
constexpr std::string_view kGamerskyGroupKeywords[] = {"重要", "收藏"};
constexpr std::string_view kGamerskyCategoryKeywords[] = {
    "藏身处",   "随机事件", "彩蛋",   "出众载具", "改款武器", "收藏卡",
    "雕塑",     "壁画",     "火烈鸟", "达布隆",   "冥想",     "广告牌",
    "水下发现", "杂志",     "Ahol",   "街头艺术", "独特歌单"};
constexpr std::string_view kMapGenieGroupKeywords[] = {"collectible", "treasure", "waink",
                                                       "ahol",        "stunt",    "exploration"};
constexpr std::string_view kPointsOfInterestGroup = "points of interest";
constexpr std::string_view kPointsOfInterestKeywords[] = {"safehouse", "ammu", "bank"};

template <size_t N>
bool containsAny(std::string_view name, const std::string_view (&keywords)[N]) {
    for (std::string_view keyword : keywords) {
        if (name.find(keyword) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

Category* categoryAt(MarkerDatabase& db, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= db.categories.size()) {
        return nullptr;
    }
    return &db.categories[static_cast<size_t>(index)];
}

void showWholeGroup(MarkerDatabase& db, const Group& group) {
    for (int32_t index : group.categoryIndices) {
        if (Category* category = categoryAt(db, index)) {
            category->visible = true;
        }
    }
}

void applyMapGenieRules(MarkerDatabase& db) {
    for (size_t i = 0; i < db.groups.size(); ++i) {
        Group& group = db.groups[i];
        const std::string name = toLowerAscii(group.name);
        if (containsAny(name, kMapGenieGroupKeywords)) {
            // Only the first two menu groups start unfolded, so the menu stays short.
            if (i < 2) {
                group.expanded = true;
            }
            showWholeGroup(db, group);
            continue;
        }
        if (name.find(kPointsOfInterestGroup) == std::string::npos) {
            continue;
        }
        group.expanded = true;
        for (int32_t index : group.categoryIndices) {
            Category* category = categoryAt(db, index);
            if (category != nullptr &&
                containsAny(toLowerAscii(category->name), kPointsOfInterestKeywords)) {
                category->visible = true;
            }
        }
    }
}

void applyGamerskyRules(MarkerDatabase& db) {
    for (size_t i = 0; i < db.groups.size(); ++i) {
        Group& group = db.groups[i];
        if (!containsAny(group.name, kGamerskyGroupKeywords)) {
            continue;
        }
        group.expanded = i == 0;
        for (int32_t index : group.categoryIndices) {
            Category* category = categoryAt(db, index);
            if (category != nullptr && containsAny(category->name, kGamerskyCategoryKeywords)) {
                category->visible = true;
            }
        }
    }
}

}  // namespace

void applyCorePreset(MarkerDatabase& db) {
    setAllVisible(db, false);
    for (Group& group : db.groups) {
        group.expanded = false;
    }
    if (db.source != kSourceGamersky) {
        applyMapGenieRules(db);
    } else {
        applyGamerskyRules(db);
    }
    for (const Category& category : db.categories) {
        if (category.visible) {
            return;
        }
    }
    if (!db.groups.empty()) {
        db.groups.front().expanded = true;
        showWholeGroup(db, db.groups.front());
    }
}

void setAllVisible(MarkerDatabase& db, bool visible) {
    for (Category& category : db.categories) {
        category.visible = visible;
    }
}

void toggleGroupVisibility(MarkerDatabase& db, int32_t groupIndex) {
    if (groupIndex < 0 || static_cast<size_t>(groupIndex) >= db.groups.size()) {
        return;
    }
    const Group& group = db.groups[static_cast<size_t>(groupIndex)];
    bool anyVisible = false;
    for (int32_t index : group.categoryIndices) {
        const Category* category = categoryAt(db, index);
        if (category != nullptr && category->visible) {
            anyVisible = true;
            break;
        }
    }
    for (int32_t index : group.categoryIndices) {
        if (Category* category = categoryAt(db, index)) {
            category->visible = !anyVisible;
        }
    }
}

}  // namespace kmap
