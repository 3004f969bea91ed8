// Game items, categories, statistics and inventories, and what a pickup changes.
#include "world/world.h"

#include <algorithm>

#include "game/text_hash.h"

namespace kmap::standin {

World::StatId World::statFor(const WorldItem& item) const {
    static const std::uint32_t completion = textHash("completionstate");
    static const std::uint32_t robbed = textHash("robbed");
    static const std::uint64_t story = textHash("story000");
    switch (item.track) {
        case ItemTrack::Gang:
            return {kGangStat, 0, item.id};
        case ItemTrack::Meditation:
            return {kMeditationStat, item.id, story};
        case ItemTrack::Robbed:
            return {robbed, item.id, story};
        default:
            return {completion, item.id, story};
    }
}

void World::registerStats(const WorldItem& item) {
    if (item.track == ItemTrack::Collect || item.track == ItemTrack::Kit) {
        return;
    }
    stats_[statFor(item)] = item.state;
}

void World::addItem(const WorldItem& item) {
    std::lock_guard lock(mutex_);
    auto it = itemIndex_.find(item.id);
    if (it != itemIndex_.end()) {
        items_[it->second] = item;
    } else {
        itemIndex_[item.id] = items_.size();
        items_.push_back(item);
    }
    registerStats(item);
    if (item.track == ItemTrack::Kit && item.state > 0) {
        inventoryContents_[player_.character][item.id] = item.state;
    }
}

void World::addCategory(const WorldCategory& category) {
    std::lock_guard lock(mutex_);
    categories_[{category.id, category.subcategory}] = category;
}

bool World::pickup(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    auto it = itemIndex_.find(id);
    if (it == itemIndex_.end()) {
        return false;
    }
    WorldItem& item = items_[it->second];
    item.state = 1;
    registerStats(item);
    if (item.track == ItemTrack::Kit) {
        ++inventoryContents_[player_.character][item.id];
    }
    return true;
}

std::vector<WorldItem> World::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

std::size_t World::collectedCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(),
                                                  [](const WorldItem& i) { return i.state > 0; }));
}

std::vector<WorldLabel> World::labels() const {
    std::lock_guard lock(mutex_);
    return labels_;
}

int World::categoryFound(std::uint32_t category, std::uint32_t sub) const {
    int found = 0;
    for (const WorldItem& item : items_) {
        if (item.category == category && item.subcategory == sub && item.state > 0) {
            ++found;
        }
    }
    return found;
}

int World::categoryTotal(std::uint32_t category, std::uint32_t sub) const {
    auto it = categories_.find({category, sub});
    if (it != categories_.end()) {
        return it->second.total;
    }
    int members = 0;
    for (const WorldItem& item : items_) {
        if (item.category == category && item.subcategory == sub) {
            ++members;
        }
    }
    return members;
}

std::array<std::uint64_t, 3> World::inventoryIds() const {
    std::lock_guard lock(mutex_);
    return inventories_;
}

}  // namespace kmap::standin
