#include "world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "game/text_hash.h"
#include "terrain.h"

namespace kmap::standin {

namespace {

constexpr double kAreaRadius = 250.0;    // metres around the streamed-in centre
constexpr double kAreaRecentre = 100.0;  // the player streams a new centre beyond this
constexpr double kFallSpeed = 30.0;      // metres per second for an unfrozen entity in the air
constexpr double kPi = 3.14159265358979323846;

float wordLowFloat(std::uint64_t w) {
    float f;
    const std::uint32_t bits = static_cast<std::uint32_t>(w);
    std::memcpy(&f, &bits, 4);
    return f;
}

float wordHighFloat(std::uint64_t w) {
    float f;
    const std::uint32_t bits = static_cast<std::uint32_t>(w >> 32);
    std::memcpy(&f, &bits, 4);
    return f;
}

std::uint32_t u32(std::uint64_t w) {
    return static_cast<std::uint32_t>(w);
}

template <typename T>
void put(std::array<std::uint8_t, 32>& result, std::size_t offset, T value) {
    std::memcpy(result.data() + offset, &value, sizeof(T));
}

void putVec(std::array<std::uint8_t, 32>& result, double x, double y, double z) {
    put(result, 0, static_cast<float>(x));
    put(result, 4, static_cast<float>(y));
    put(result, 8, static_cast<float>(z));
}

// An empty list of known hashes accepts every hash.
bool accepted(const std::vector<std::uint32_t>& known, std::uint32_t hash) {
    return known.empty() || std::find(known.begin(), known.end(), hash) != known.end();
}

double smooth(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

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

// --- natives -----------------------------------------------------------------------------------

bool World::nativeExists(std::uint64_t hash) const {
    const int index = nativeIndex(hash);
    if (index < 0) {
        return false;
    }
    std::lock_guard lock(mutex_);
    return modes_[index] != NativeMode::Missing;
}

void World::setNativeMode(int index, NativeMode mode, int slowMs) {
    if (index < 0 || index >= kNativeCount) {
        return;
    }
    std::lock_guard lock(mutex_);
    modes_[index] = mode;
    slowMs_[index] = std::max(0, slowMs);
}

NativeMode World::nativeMode(int index) const {
    std::lock_guard lock(mutex_);
    return index >= 0 && index < kNativeCount ? modes_[index] : NativeMode::Missing;
}

std::uint64_t World::nativeCalls(int index) const {
    std::lock_guard lock(mutex_);
    return index >= 0 && index < kNativeCount ? calls_[index] : 0;
}

void World::recordCalls(bool on) {
    std::lock_guard lock(mutex_);
    recording_ = on;
    if (!on) {
        records_.clear();
    }
}

std::vector<NativeCallRecord> World::recordedCalls() const {
    std::lock_guard lock(mutex_);
    return records_;
}

bool World::callNative(std::uint64_t hash, const std::uint64_t* words, std::size_t count,
                       std::array<std::uint8_t, 32>& result) {
    result.fill(0);
    const int index = nativeIndex(hash);
    if (index < 0) {
        return false;
    }
    NativeMode mode;
    int sleepMs;
    {
        std::lock_guard lock(mutex_);
        ++calls_[index];
        if (recording_) {
            records_.push_back({hash, std::vector<std::uint64_t>(words, words + count)});
        }
        mode = modes_[index];
        sleepMs = slowMs_[index];
    }
    if (mode == NativeMode::Missing) {
        return false;
    }
    if (mode == NativeMode::Failing) {
        return true;
    }
    if (mode == NativeMode::Slow && sleepMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    }
    // Too few pushed words: the game would read garbage; the stand-in answers zero.
    if (count < static_cast<std::size_t>(kNatives[index].argumentWords)) {
        return true;
    }
    std::uint64_t padded[8] = {};
    if (count > 0) {
        std::memcpy(padded, words, std::min<std::size_t>(count, 8) * sizeof(std::uint64_t));
    }
    std::lock_guard lock(mutex_);
    return answer(index, padded, result);
}

bool World::isPlayer(EntityWords ref) const {
    return player_.present && ref.low == kPlayerHandle && ref.high == generation_;
}

bool World::isVehicle(EntityWords ref) const {
    return vehicleExists_ && ref.low == kVehicleHandle && ref.high == 1;
}

bool World::areaLoadedAt(double x, double y) const {
    if (loadPending_) {
        return false;
    }
    return std::hypot(x - loadedX_, y - loadedY_) <= kAreaRadius;
}

void World::moveEntity(EntityWords ref, double x, double y, double z) {
    ++setPositionCount_;
    walk_.active = false;
    if (isVehicle(ref)) {
        vehicleX_ = x;
        vehicleY_ = y;
        vehicleZ_ = z;
        if (player_.inVehicle) {
            player_.x = x;
            player_.y = y;
            player_.z = z;
        }
        return;
    }
    if (isPlayer(ref)) {
        // Moving the character out of a seat leaves the vehicle behind.
        player_.inVehicle = false;
        player_.x = x;
        player_.y = y;
        player_.z = z;
    }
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

double World::ground(double x, double y) const {
    return heights_.cols > 0 ? heights_.heightAt(x, y) : groundHeight(x, y);
}

bool World::answer(int index, const std::uint64_t* w, std::array<std::uint8_t, 32>& result) {
    const EntityWords ref{w[0], w[1]};
    auto item = [&](std::uint32_t id) -> const WorldItem* {
        auto it = itemIndex_.find(id);
        return it == itemIndex_.end() ? nullptr : &items_[it->second];
    };
    auto statKey = [&](std::uint64_t address, StatId& id) {
        if (address == 0) {
            return false;
        }
        const auto* key = reinterpret_cast<const std::uint8_t*>(address);
        std::memcpy(&id.name, key, 4);
        std::memcpy(&id.index, key + 4, 4);
        std::memcpy(&id.owner, key + 8, 8);
        return true;
    };
    switch (index) {
        case 0:  // getPlayerCharacter
            if (player_.present) {
                put(result, 0, kPlayerHandle);
                put(result, 8, generation_);
            }
            return true;
        case 1:  // entityExists
            put<std::int32_t>(result, 0, isPlayer(ref) || isVehicle(ref) ? 1 : 0);
            return true;
        case 2:  // getEntityPosition
            if (isPlayer(ref)) {
                putVec(result, player_.x, player_.y, player_.z);
            } else if (isVehicle(ref)) {
                putVec(result, vehicleX_, vehicleY_, vehicleZ_);
            }
            return true;
        case 3:  // getEntityHeading
            if (isPlayer(ref)) {
                put(result, 0, player_.heading);
            } else if (isVehicle(ref)) {
                put(result, 0, vehicleHeading_);
            }
            return true;
        case 4:  // getRotationVector
            if (u32(w[0]) == 2) {
                putVec(result, -8.0, 0.0, player_.viewHeading);
            }
            return true;
        case 5:  // getEntityValue
            if (isPlayer(ref)) {
                put(result, 0, player_.value);
            } else if (isVehicle(ref)) {
                put(result, 0, 1000.0f);
            }
            return true;
        case 6:  // isInVehicle
            put<std::int32_t>(result, 0, isPlayer(ref) && player_.inVehicle ? 1 : 0);
            return true;
        case 7:  // querySuppression
            put<std::int32_t>(result, 0, suppressed_ ? 1 : 0);
            return true;
        case 8:  // getVehicleOf
            if (isPlayer(ref) && player_.inVehicle) {
                // A vanished vehicle is still handed out; entityExists then says no.
                put(result, 0, kVehicleHandle);
                put<std::uint64_t>(result, 8, 1);
            }
            return true;
        case 9:  // setEntityFrozen
            if (isPlayer(ref) || (isVehicle(ref) && player_.inVehicle)) {
                player_.frozen = u32(w[2]) != 0;
            }
            return true;
        case 10: {  // requestAreaLoad
            const double x = wordLowFloat(w[0]);
            const double y = wordHighFloat(w[0]);
            if (!std::isfinite(x) || !std::isfinite(y)) {
                return true;
            }
            const bool alreadyPending =
                loadPending_ && std::hypot(x - pendingX_, y - pendingY_) < 1;
            if (!alreadyPending &&
                (loadPending_ || std::hypot(x - loadedX_, y - loadedY_) > kAreaRecentre)) {
                loadPending_ = true;
                pendingX_ = x;
                pendingY_ = y;
                pendingDone_ = now_ + areaLoadSeconds_;
            }
            return true;
        }
        case 11: {  // setEntityPosition
            const double x = wordLowFloat(w[2]);
            const double y = wordHighFloat(w[2]);
            const double z = wordLowFloat(w[3]);
            if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
                moveEntity(ref, x, y, z);
            }
            return true;
        }
        case 12: {  // probeGroundHeight
            const double x = wordLowFloat(w[0]);
            const double y = wordHighFloat(w[0]);
            const double from = wordLowFloat(w[1]);
            if (!std::isfinite(x) || !std::isfinite(y) || !areaLoadedAt(x, y)) {
                return true;
            }
            const double surface = ground(x, y);
            if (from < surface) {
                return true;  // probing from below the surface hits nothing
            }
            if (w[2] != 0) {
                const float height = static_cast<float>(surface);
                std::memcpy(reinterpret_cast<void*>(w[2]), &height, 4);
            }
            if (w[3] != 0) {
                const float normal[4] = {0.0f, 0.0f, 1.0f, 0.0f};
                std::memcpy(reinterpret_cast<void*>(w[3]), normal, 16);
            }
            put<std::int32_t>(result, 0, 1);
            return true;
        }
        case 13: {  // isAreaReady
            bool ready = false;
            if (isPlayer(ref)) {
                ready = areaLoadedAt(player_.x, player_.y);
            } else if (isVehicle(ref)) {
                ready = areaLoadedAt(vehicleX_, vehicleY_);
            }
            put<std::int32_t>(result, 0, ready ? 1 : 0);
            return true;
        }
        case 14: {  // getItemCollected
            const WorldItem* it = item(u32(w[0]));
            put<std::int32_t>(result, 0, it && it->track == ItemTrack::Collect ? it->state : 0);
            return true;
        }
        case 15: {  // getItemCategory
            const WorldItem* it = item(u32(w[0]));
            put<std::uint32_t>(result, 0, it ? it->category : 0);
            return true;
        }
        case 16: {  // getItemSubcategory
            const WorldItem* it = item(u32(w[0]));
            put<std::uint32_t>(result, 0, it ? it->subcategory : 0);
            return true;
        }
        case 17:  // getCategoryFound
            put<std::int32_t>(result, 0, categoryFound(u32(w[0]), u32(w[1])));
            return true;
        case 18:  // getCategoryTotal
            put<std::int32_t>(result, 0, categoryTotal(u32(w[0]), u32(w[1])));
            return true;
        case 19: {  // getItemTurnedIn
            const WorldItem* it = item(u32(w[0]));
            put<std::int32_t>(result, 0, it && it->track == ItemTrack::Collect ? it->state : 0);
            return true;
        }
        case 20: {  // isStatValid
            StatId id{};
            put<std::int32_t>(result, 0, statKey(w[0], id) && stats_.count(id) ? 1 : 0);
            return true;
        }
        case 21:    // readStatBool
        case 22: {  // readStatInt
            StatId id{};
            if (!statKey(w[0], id) || w[1] == 0) {
                return true;
            }
            auto it = stats_.find(id);
            if (it == stats_.end()) {
                return true;
            }
            const std::int32_t value = index == 21 ? (it->second != 0 ? 1 : 0) : it->second;
            std::memcpy(reinterpret_cast<void*>(w[1]), &value, 4);
            put<std::int32_t>(result, 0, 1);
            return true;
        }
        case 23:  // getCharacterInventory
            if (isPlayer(ref)) {
                // The upper half carries the game's inventory tag; the id is the lower half.
                put<std::uint64_t>(result, 0,
                                   0x0000000100000000ull | inventories_[player_.character]);
            }
            return true;
        case 24: {  // getInventoryBySlot
            const std::uint32_t slot = u32(w[0]);
            put<std::uint64_t>(result, 0, slot < 3 ? inventories_[slot] : 0xFFFFFFFFull);
            return true;
        }
        case 25: {  // getInventoryCount
            const std::uint32_t inventory = u32(w[0]);
            const std::uint32_t id = u32(w[1]);
            int count = 0;
            for (int c = 0; c < 3; ++c) {
                if (static_cast<std::uint32_t>(inventories_[c]) == inventory) {
                    auto it = inventoryContents_[c].find(id);
                    count = it == inventoryContents_[c].end() ? 0 : it->second;
                }
            }
            put<std::int32_t>(result, 0, count);
            return true;
        }
        case 26: {  // addBlip
            const float x = wordLowFloat(w[1]);
            const float y = wordHighFloat(w[1]);
            const float z = wordLowFloat(w[2]);
            if (refuseBlips_ || blips_.size() >= kMaxBlips || !std::isfinite(x) ||
                !std::isfinite(y) || !accepted(styles_, u32(w[0]))) {
                return true;
            }
            WorldBlip blip;
            blip.handle = nextBlip_++;
            blip.style = u32(w[0]);
            blip.x = x;
            blip.y = y;
            blip.z = z;
            blips_.push_back(blip);
            put<std::int32_t>(result, 0, static_cast<std::int32_t>(blip.handle));
            return true;
        }
        case 27: {  // blipExists
            const std::uint32_t handle = u32(w[0]);
            const bool alive = std::any_of(blips_.begin(), blips_.end(),
                                           [&](const WorldBlip& b) { return b.handle == handle; });
            put<std::int32_t>(result, 0, alive ? 1 : 0);
            return true;
        }
        case 28: {  // removeBlip
            if (w[0] == 0) {
                return true;
            }
            std::uint32_t handle;
            std::memcpy(&handle, reinterpret_cast<const void*>(w[0]), 4);
            std::erase_if(blips_, [&](const WorldBlip& b) { return b.handle == handle; });
            return true;
        }
        case 29:  // setBlipSprite
            for (WorldBlip& b : blips_) {
                if (b.handle == u32(w[0]) && accepted(sprites_, u32(w[1]))) {
                    b.sprite = u32(w[1]);
                    b.spriteFlag = u32(w[2]);
                }
            }
            return true;
        case 30:  // setBlipLabel
            for (WorldBlip& b : blips_) {
                if (b.handle == u32(w[0]) && accepted(blipLabels_, u32(w[1]))) {
                    b.label = u32(w[1]);
                }
            }
            return true;
        default:
            return false;
    }
}

// --- game items --------------------------------------------------------------------------------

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

double World::groundAt(double x, double y) const {
    std::lock_guard lock(mutex_);
    return ground(x, y);
}

// --- the player --------------------------------------------------------------------------------

PlayerSnapshot World::player() const {
    std::lock_guard lock(mutex_);
    return player_;
}

void World::setPlayerPresent(bool present) {
    std::lock_guard lock(mutex_);
    if (present && !player_.present) {
        ++generation_;  // a new character after a loading screen: old references are stale
    }
    player_.present = present;
}

void World::placePlayer(double x, double y) {
    std::lock_guard lock(mutex_);
    walk_.active = false;
    player_.x = x;
    player_.y = y;
    player_.z = ground(x, y);
    if (player_.inVehicle) {
        vehicleX_ = x;
        vehicleY_ = y;
        vehicleZ_ = player_.z;
    }
}

void World::walkTo(double x, double y, double seconds) {
    std::lock_guard lock(mutex_);
    walk_ = {true, player_.x, player_.y, x, y, now_, std::max(seconds, 0.0)};
    walkInVehicle_ = player_.inVehicle;
}

void World::driveTo(double x, double y, double seconds) {
    enterVehicle();
    walkTo(x, y, seconds);
}

void World::enterVehicle() {
    std::lock_guard lock(mutex_);
    if (!vehicleExists_) {
        return;
    }
    player_.inVehicle = true;
    vehicleX_ = player_.x;
    vehicleY_ = player_.y;
    vehicleZ_ = player_.z;
    vehicleHeading_ = player_.heading;
}

void World::exitVehicle() {
    std::lock_guard lock(mutex_);
    player_.inVehicle = false;
    player_.x = vehicleX_ + 2.0;
    player_.y = vehicleY_;
    player_.z = ground(player_.x, player_.y);
}

void World::setVehicleExists(bool exists) {
    std::lock_guard lock(mutex_);
    vehicleExists_ = exists;
}

void World::setSuppressed(bool suppressed) {
    std::lock_guard lock(mutex_);
    suppressed_ = suppressed;
}

bool World::suppressed() const {
    std::lock_guard lock(mutex_);
    return suppressed_;
}

void World::setCharacter(int slot) {
    std::lock_guard lock(mutex_);
    player_.character = std::clamp(slot, 0, 2);
}

std::array<std::uint64_t, 3> World::inventoryIds() const {
    std::lock_guard lock(mutex_);
    return inventories_;
}

int World::setEntityPositionCount() const {
    std::lock_guard lock(mutex_);
    return setPositionCount_;
}

// --- the map screen ----------------------------------------------------------------------------

void World::openMap() {
    std::lock_guard lock(mutex_);
    if (map_.open) {
        return;
    }
    map_.open = true;
    map_.centerX = player_.x;
    map_.centerY = player_.y;
    pan_.active = false;
    zooming_ = false;
    cursorFollowsCenter_ = true;
    map_.cursorX = map_.centerX;
    map_.cursorY = map_.centerY;
}

void World::closeMap() {
    std::lock_guard lock(mutex_);
    map_.open = false;
    pan_.active = false;
    zooming_ = false;
}

void World::panMap(double dx, double dy, double seconds) {
    std::lock_guard lock(mutex_);
    pan_ = {true, map_.centerX,          map_.centerY, map_.centerX + dx, map_.centerY + dy,
            now_, std::max(seconds, 0.0)};
    if (seconds <= 0) {
        pan_.active = false;
        map_.centerX += dx;
        map_.centerY += dy;
    }
}

void World::zoomMap(double zoom, double seconds) {
    std::lock_guard lock(mutex_);
    zoom = std::clamp(zoom, 0.05, 64.0);
    if (seconds <= 0) {
        zooming_ = false;
        map_.zoom = zoom;
        return;
    }
    zooming_ = true;
    zoomFrom_ = map_.zoom;
    zoomTo_ = zoom;
    zoomStart_ = now_;
    zoomDuration_ = seconds;
}

void World::centerMap(double x, double y) {
    std::lock_guard lock(mutex_);
    pan_.active = false;
    map_.centerX = x;
    map_.centerY = y;
}

void World::setMapCursor(double x, double y) {
    std::lock_guard lock(mutex_);
    cursorFollowsCenter_ = false;
    map_.cursorX = x;
    map_.cursorY = y;
}

MapScreen World::map() const {
    std::lock_guard lock(mutex_);
    return map_;
}

// --- blips ---------------------------------------------------------------------------------------

std::vector<WorldBlip> World::blips() const {
    std::lock_guard lock(mutex_);
    return blips_;
}

void World::setRefuseBlips(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseBlips_ = refuse;
}

void World::setBlipHashes(std::vector<std::uint32_t> styles, std::vector<std::uint32_t> sprites,
                          std::vector<std::uint32_t> labels) {
    std::lock_guard lock(mutex_);
    styles_ = std::move(styles);
    sprites_ = std::move(sprites);
    blipLabels_ = std::move(labels);
}

// --- time ----------------------------------------------------------------------------------------

double World::time() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void World::settle(double dt) {
    if (!player_.frozen && !player_.inVehicle) {
        const double floor = ground(player_.x, player_.y);
        player_.z = player_.z > floor ? std::max(floor, player_.z - kFallSpeed * dt) : floor;
    }
    if (!player_.frozen || !player_.inVehicle) {
        const double floor = ground(vehicleX_, vehicleY_);
        vehicleZ_ = vehicleZ_ > floor ? std::max(floor, vehicleZ_ - kFallSpeed * dt) : floor;
        if (player_.inVehicle) {
            player_.z = vehicleZ_;
        }
    }
}

void World::step(double dt) {
    std::lock_guard lock(mutex_);
    dt = std::max(dt, 0.0);
    now_ += dt;

    if (walk_.active && !player_.frozen) {
        const double t = walk_.duration > 0 ? (now_ - walk_.start) / walk_.duration : 1.0;
        const double k = std::clamp(t, 0.0, 1.0);
        const double x = walk_.fromX + (walk_.toX - walk_.fromX) * k;
        const double y = walk_.fromY + (walk_.toY - walk_.fromY) * k;
        const double dx = walk_.toX - walk_.fromX;
        const double dy = walk_.toY - walk_.fromY;
        if (dx != 0 || dy != 0) {
            float heading = static_cast<float>(std::atan2(dx, dy) * 180.0 / kPi);
            if (heading < 0) {
                heading += 360.0f;
            }
            player_.heading = player_.viewHeading = heading;
        }
        player_.x = x;
        player_.y = y;
        player_.z = ground(x, y);
        if (player_.inVehicle && walkInVehicle_) {
            vehicleX_ = x;
            vehicleY_ = y;
            vehicleZ_ = player_.z;
            vehicleHeading_ = player_.heading;
        }
        if (t >= 1.0) {
            walk_.active = false;
        }
    }
    settle(dt);

    if (loadPending_ && now_ >= pendingDone_) {
        loadPending_ = false;
        loadedX_ = pendingX_;
        loadedY_ = pendingY_;
    }
    if (!loadPending_ && std::hypot(player_.x - loadedX_, player_.y - loadedY_) > kAreaRecentre) {
        // The game streams around the player as it moves.
        loadPending_ = true;
        pendingX_ = player_.x;
        pendingY_ = player_.y;
        pendingDone_ = now_ + areaLoadSeconds_;
    }

    if (pan_.active) {
        const double t = pan_.duration > 0 ? (now_ - pan_.start) / pan_.duration : 1.0;
        const double k = smooth(t);
        map_.centerX = pan_.fromX + (pan_.toX - pan_.fromX) * k;
        map_.centerY = pan_.fromY + (pan_.toY - pan_.fromY) * k;
        if (t >= 1.0) {
            pan_.active = false;
        }
    }
    if (zooming_) {
        const double t = (now_ - zoomStart_) / zoomDuration_;
        // Zoom steps feel even on a logarithmic scale.
        map_.zoom = zoomFrom_ * std::pow(zoomTo_ / zoomFrom_, smooth(t));
        if (t >= 1.0) {
            map_.zoom = zoomTo_;
            zooming_ = false;
        }
    }
    if (cursorFollowsCenter_) {
        map_.cursorX = map_.centerX;
        map_.cursorY = map_.centerY;
    }
}

}  // namespace kmap::standin
