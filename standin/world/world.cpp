// The world's set-up, a world file's contents, and the game clock.
#include "world/world.h"

#include <algorithm>

#include "world/terrain.h"

namespace kmap::standin {

World::World() {
    modes_.fill(NativeMode::Normal);
    slowMs_.fill(50);
    // The upper half carries the game's inventory tag; items are matched by the lower half.
    inventories_ = {0x000000013A2F0011ull, 0x000000013A2F0022ull, 0x000000013A2F0033ull};
    labels_ = {{-1800, -2100, "Old Harbor"},
               {900, 700, "Karvona Centre"},
               {2200, 2300, "Mount Veil"},
               {-2600, 1900, "Westmarch"},
               {1800, -2500, "Saltflats"}};
    player_.x = 120.0;
    player_.y = -340.0;
    player_.z = ground(player_.x, player_.y);
    vehicleX_ = player_.x + 4.0;
    vehicleY_ = player_.y;
    vehicleZ_ = ground(vehicleX_, vehicleY_);
    loadedX_ = player_.x;
    loadedY_ = player_.y;
    map_.centerX = map_.cursorX = player_.x;
    map_.centerY = map_.cursorY = player_.y;
}

// --- configuration ---------------------------------------------------------------------------

void World::setGameBuild(std::uint32_t build) {
    std::lock_guard lock(mutex_);
    build_ = build;
}

std::uint32_t World::gameBuild() const {
    std::lock_guard lock(mutex_);
    return build_;
}

void World::setAreaLoadSeconds(double seconds) {
    std::lock_guard lock(mutex_);
    areaLoadSeconds_ = std::max(0.0, seconds);
}

void World::load(const worlddata::WorldData& data) {
    std::lock_guard lock(mutex_);
    build_ = data.build;
    heights_ = data.heights;
    items_.clear();
    itemIndex_.clear();
    categories_.clear();
    stats_.clear();
    for (auto& contents : inventoryContents_) {
        contents.clear();
    }
    for (const auto& c : data.categories) {
        categories_[{c.id, c.subcategory}] = {c.id, c.subcategory, c.total, c.name};
    }
    for (const auto& d : data.items) {
        WorldItem item;
        item.id = d.id;
        switch (d.track) {
            case worlddata::ItemTrack::Collect:
                item.track = ItemTrack::Collect;
                break;
            case worlddata::ItemTrack::Gang:
                item.track = ItemTrack::Gang;
                break;
            case worlddata::ItemTrack::Kit:
                item.track = ItemTrack::Kit;
                break;
            case worlddata::ItemTrack::Completion:
                item.track = ItemTrack::Completion;
                break;
            case worlddata::ItemTrack::Meditation:
                item.track = ItemTrack::Meditation;
                break;
            case worlddata::ItemTrack::Robbed:
                item.track = ItemTrack::Robbed;
                break;
        }
        item.x = d.x;
        item.y = d.y;
        item.z = d.z;
        item.category = d.category;
        item.subcategory = d.subcategory;
        item.state = d.state;
        item.kind = d.kind;
        item.name = d.name;
        itemIndex_[item.id] = items_.size();
        items_.push_back(item);
        registerStats(item);
    }
    for (const auto& st : data.stats) {
        stats_[{st.nameHash, st.index, st.owner}] = st.value;
    }
    for (const auto& inv : data.inventories) {
        if (inv.slot >= 0 && inv.slot < 3) {
            inventories_[inv.slot] = inv.id;
        }
    }
    for (const auto& own : data.owned) {
        for (int c = 0; c < 3; ++c) {
            if (inventories_[c] == own.inventory) {
                inventoryContents_[c][own.item] = own.count;
            }
        }
    }
    labels_.clear();
    for (const auto& l : data.labels) {
        labels_.push_back({l.x, l.y, l.name});
    }
    auto hashes = [](const std::vector<worlddata::NamedHash>& list) {
        std::vector<std::uint32_t> out;
        for (const auto& h : list) {
            out.push_back(h.hash);
        }
        return out;
    };
    styles_ = hashes(data.blipStyles);
    sprites_ = hashes(data.blipSprites);
    blipLabels_ = hashes(data.blipLabels);
    player_ = PlayerSnapshot{};
    player_.x = data.player.x;
    player_.y = data.player.y;
    player_.z = ground(player_.x, player_.y);
    player_.heading = player_.viewHeading = static_cast<float>(data.player.heading);
    player_.value = static_cast<float>(data.player.value);
    player_.character = std::clamp(data.player.characterSlot, 0, 2);
    if (!data.vehicles.empty()) {
        vehicleX_ = data.vehicles[0].x;
        vehicleY_ = data.vehicles[0].y;
        vehicleHeading_ = static_cast<float>(data.vehicles[0].heading);
    } else {
        vehicleX_ = player_.x + 4.0;
        vehicleY_ = player_.y;
    }
    vehicleZ_ = ground(vehicleX_, vehicleY_);
    loadedX_ = player_.x;
    loadedY_ = player_.y;
    loadPending_ = false;
    map_.centerX = map_.cursorX = player_.x;
    map_.centerY = map_.cursorY = player_.y;
}

double World::ground(double x, double y) const {
    return heights_.cols > 0 ? heights_.heightAt(x, y) : groundHeight(x, y);
}

double World::groundAt(double x, double y) const {
    std::lock_guard lock(mutex_);
    return ground(x, y);
}

// --- time ----------------------------------------------------------------------------------------

double World::time() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void World::step(double dt) {
    std::lock_guard lock(mutex_);
    dt = std::max(dt, 0.0);
    now_ += dt;
    advancePlayer(dt);
    advanceMap();
}

}  // namespace kmap::standin
