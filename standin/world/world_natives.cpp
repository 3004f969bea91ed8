// The natives as the world answers them, and their switches.
#include "world/world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

namespace kmap::standin {

namespace {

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

}  // namespace

bool World::nativeExists(std::uint64_t hash) const {
    const std::optional<NativeId> id = nativeByHash(hash);
    if (!id) {
        return false;
    }
    std::lock_guard lock(mutex_);
    return modes_[static_cast<std::size_t>(*id)] != NativeMode::Missing;
}

void World::setNativeMode(NativeId id, NativeMode mode, int slowMs) {
    std::lock_guard lock(mutex_);
    modes_[static_cast<std::size_t>(id)] = mode;
    slowMs_[static_cast<std::size_t>(id)] = std::max(0, slowMs);
}

NativeMode World::nativeMode(NativeId id) const {
    std::lock_guard lock(mutex_);
    return modes_[static_cast<std::size_t>(id)];
}

std::uint64_t World::nativeCalls(NativeId id) const {
    std::lock_guard lock(mutex_);
    return calls_[static_cast<std::size_t>(id)];
}

void World::setNativeMode(int index, NativeMode mode, int slowMs) {
    if (index >= 0 && static_cast<std::size_t>(index) < kNativeCount) {
        setNativeMode(static_cast<NativeId>(index), mode, slowMs);
    }
}

std::uint64_t World::nativeCalls(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= kNativeCount) {
        return 0;
    }
    return nativeCalls(static_cast<NativeId>(index));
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
    const std::optional<NativeId> id = nativeByHash(hash);
    if (!id) {
        return false;
    }
    const std::size_t index = static_cast<std::size_t>(*id);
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
    if (count < static_cast<std::size_t>(argumentWords(*id))) {
        return true;
    }
    std::uint64_t padded[8] = {};
    if (count > 0) {
        std::memcpy(padded, words, std::min<std::size_t>(count, 8) * sizeof(std::uint64_t));
    }
    std::lock_guard lock(mutex_);
    return answer(*id, padded, result);
}

bool World::answer(NativeId nativeId, const std::uint64_t* w,
                   std::array<std::uint8_t, 32>& result) {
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
    switch (nativeId) {
        case NativeId::getPlayerCharacter:
            if (player_.present) {
                put(result, 0, kPlayerHandle);
                put(result, 8, generation_);
            }
            return true;
        case NativeId::entityExists:
            put<std::int32_t>(result, 0, isPlayer(ref) || isVehicle(ref) ? 1 : 0);
            return true;
        case NativeId::getEntityPosition:
            if (isPlayer(ref)) {
                putVec(result, player_.x, player_.y, player_.z);
            } else if (isVehicle(ref)) {
                putVec(result, vehicleX_, vehicleY_, vehicleZ_);
            }
            return true;
        case NativeId::getEntityHeading:
            if (isPlayer(ref)) {
                put(result, 0, player_.heading);
            } else if (isVehicle(ref)) {
                put(result, 0, vehicleHeading_);
            }
            return true;
        case NativeId::getRotationVector:
            if (u32(w[0]) == 2) {
                putVec(result, -8.0, 0.0, player_.viewHeading);
            }
            return true;
        case NativeId::getEntityValue:
            if (isPlayer(ref)) {
                put(result, 0, player_.value);
            } else if (isVehicle(ref)) {
                put(result, 0, 1000.0f);
            }
            return true;
        case NativeId::isInVehicle:
            put<std::int32_t>(result, 0, isPlayer(ref) && player_.inVehicle ? 1 : 0);
            return true;
        case NativeId::querySuppression:
            put<std::int32_t>(result, 0, suppressed_ ? 1 : 0);
            return true;
        case NativeId::getVehicleOf:
            if (isPlayer(ref) && player_.inVehicle) {
                // A vanished vehicle is still handed out; entityExists then says no.
                put(result, 0, kVehicleHandle);
                put<std::uint64_t>(result, 8, 1);
            }
            return true;
        case NativeId::setEntityFrozen:
            if (isPlayer(ref) || (isVehicle(ref) && player_.inVehicle)) {
                player_.frozen = u32(w[2]) != 0;
            }
            return true;
        case NativeId::requestAreaLoad: {
            const double x = wordLowFloat(w[0]);
            const double y = wordHighFloat(w[0]);
            if (std::isfinite(x) && std::isfinite(y)) {
                requestArea(x, y);
            }
            return true;
        }
        case NativeId::setEntityPosition: {
            const double x = wordLowFloat(w[2]);
            const double y = wordHighFloat(w[2]);
            const double z = wordLowFloat(w[3]);
            if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
                moveEntity(ref, x, y, z);
            }
            return true;
        }
        case NativeId::probeGroundHeight: {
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
        case NativeId::isAreaReady: {
            bool ready = false;
            if (isPlayer(ref)) {
                ready = areaLoadedAt(player_.x, player_.y);
            } else if (isVehicle(ref)) {
                ready = areaLoadedAt(vehicleX_, vehicleY_);
            }
            put<std::int32_t>(result, 0, ready ? 1 : 0);
            return true;
        }
        case NativeId::getItemCollected: {
            const WorldItem* it = item(u32(w[0]));
            put<std::int32_t>(result, 0, it && it->track == ItemTrack::Collect ? it->state : 0);
            return true;
        }
        case NativeId::getItemCategory: {
            const WorldItem* it = item(u32(w[0]));
            put<std::uint32_t>(result, 0, it ? it->category : 0);
            return true;
        }
        case NativeId::getItemSubcategory: {
            const WorldItem* it = item(u32(w[0]));
            put<std::uint32_t>(result, 0, it ? it->subcategory : 0);
            return true;
        }
        case NativeId::getCategoryFound:
            put<std::int32_t>(result, 0, categoryFound(u32(w[0]), u32(w[1])));
            return true;
        case NativeId::getCategoryTotal:
            put<std::int32_t>(result, 0, categoryTotal(u32(w[0]), u32(w[1])));
            return true;
        case NativeId::getItemTurnedIn: {
            const WorldItem* it = item(u32(w[0]));
            put<std::int32_t>(result, 0, it && it->track == ItemTrack::Collect ? it->state : 0);
            return true;
        }
        case NativeId::isStatValid: {
            StatId id{};
            put<std::int32_t>(result, 0, statKey(w[0], id) && stats_.count(id) ? 1 : 0);
            return true;
        }
        case NativeId::readStatBool:
        case NativeId::readStatInt: {
            StatId id{};
            if (!statKey(w[0], id) || w[1] == 0) {
                return true;
            }
            auto it = stats_.find(id);
            if (it == stats_.end()) {
                return true;
            }
            const std::int32_t value =
                nativeId == NativeId::readStatBool ? (it->second != 0 ? 1 : 0) : it->second;
            std::memcpy(reinterpret_cast<void*>(w[1]), &value, 4);
            put<std::int32_t>(result, 0, 1);
            return true;
        }
        case NativeId::getCharacterInventory:
            if (isPlayer(ref)) {
                // The upper half carries the game's inventory tag; the id is the lower half.
                put<std::uint64_t>(result, 0,
                                   0x0000000100000000ull | inventories_[player_.character]);
            }
            return true;
        case NativeId::getInventoryBySlot: {
            const std::uint32_t slot = u32(w[0]);
            put<std::uint64_t>(result, 0, slot < 3 ? inventories_[slot] : 0xFFFFFFFFull);
            return true;
        }
        case NativeId::getInventoryCount: {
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
        case NativeId::addBlip: {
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
        case NativeId::blipExists: {
            const std::uint32_t handle = u32(w[0]);
            const bool alive = std::any_of(blips_.begin(), blips_.end(),
                                           [&](const WorldBlip& b) { return b.handle == handle; });
            put<std::int32_t>(result, 0, alive ? 1 : 0);
            return true;
        }
        case NativeId::removeBlip: {
            if (w[0] == 0) {
                return true;
            }
            std::uint32_t handle;
            std::memcpy(&handle, reinterpret_cast<const void*>(w[0]), 4);
            std::erase_if(blips_, [&](const WorldBlip& b) { return b.handle == handle; });
            return true;
        }
        case NativeId::setBlipSprite:
            for (WorldBlip& b : blips_) {
                if (b.handle == u32(w[0]) && accepted(sprites_, u32(w[1]))) {
                    b.sprite = u32(w[1]);
                    b.spriteFlag = u32(w[2]);
                }
            }
            return true;
        case NativeId::setBlipLabel:
            for (WorldBlip& b : blips_) {
                if (b.handle == u32(w[0]) && accepted(blipLabels_, u32(w[1]))) {
                    b.label = u32(w[1]);
                }
            }
            return true;
    }
    return false;
}

}  // namespace kmap::standin
