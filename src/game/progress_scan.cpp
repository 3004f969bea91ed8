#include "game/progress_scan.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "core/log.h"
#include "game/game_item_catalog.h"
#include "game/line_tokens.h"
#include "game/text_hash.h"
#include "platform/files.h"

namespace kmap {

namespace {

constexpr size_t kCollectibleBatch = 12;
constexpr size_t kInventoryBatch = 8;
constexpr size_t kStatisticsBatch = 24;
constexpr uint64_t kCollectiblePause = 90;
constexpr uint64_t kInventoryPause = 300;
constexpr uint64_t kStatisticsPause = 90;
constexpr uint64_t kSteadyTicks = 120;
constexpr uint32_t kGangLocationStat = 0x7b9f9321u;
constexpr uint32_t kMeditationStat = 0xa74bee3du;
constexpr size_t kMaxInventories = 4;

}  // namespace

void ProgressScan::build(const std::filesystem::path& gameItemsPath, uint32_t gameBuild,
                         const std::filesystem::path& syncStatePath, GameBridge& bridge) {
    bridge_ = &bridge;
    syncStatePath_ = syncStatePath;
    bool buildMatches = gameBuild == kSupportedGameBuild;
    categoryTotalAvailable_ = nativeAvailable(native::getCategoryTotal);

    // Each stage reads the file afresh so that no stage depends on another's catalog.
    GameItemCatalog catalog;
    if (buildMatches && nativeAvailable(native::getItemCollected) && catalog.load(gameItemsPath)) {
        bool withCategories =
            nativeAvailable(native::getItemCategory) && nativeAvailable(native::getCategoryFound);
        for (const GameItem& item : catalog.items()) {
            if (item.kind == 'c' || item.kind == 'p' || item.kind == 's') {
                collectibles_.push_back(Collectible{item.id, false, item.kind == 'p', 0});
            } else if (item.kind == 'n' && withCategories) {
                CategoryRecord record;
                record.id = item.id;
                record.name = item.name;
                if (const auto* pool = catalog.positionPool(item.name)) {
                    record.markerCount = static_cast<int32_t>(pool->size());
                }
                categories_.push_back(std::move(record));
            }
        }
    }
    logMessage("Game sync: scanning %llu collectibles through the game",
               logCount(collectibles_.size()));

    if (buildMatches && catalog.load(gameItemsPath)) {
        bool gangNatives =
            nativeAvailable(native::readStatBool) && nativeAvailable(native::isStatValid);
        bool kitNatives = nativeAvailable(native::getInventoryCount) &&
                          nativeAvailable(native::getCharacterInventory);
        for (const GameItem& item : catalog.items()) {
            if (item.kind == 'g' && gangNatives) {
                gangLocations_.push_back(Marked{item.id, false});
            } else if (item.kind == 'k' && kitNatives) {
                weaponKits_.push_back(Marked{item.id, false});
            }
        }
    }
    logMessage("Game sync: scanning %llu gang locations and %llu weapon kits through the game",
               logCount(gangLocations_.size()), logCount(weaponKits_.size()));

    if (buildMatches && nativeAvailable(native::readStatBool) &&
        nativeAvailable(native::readStatInt) && catalog.load(gameItemsPath)) {
        for (const GameItem& item : catalog.items()) {
            if (item.kind == 't' || item.kind == 'j' || item.kind == 'm' || item.kind == 'q' ||
                item.kind == 'r') {
                statItems_.push_back(StatItem{item.id, item.kind, false});
            }
        }
    }
    logMessage(
        "Game sync: scanning %llu stunts, meditation spots and robbery locations through the "
        "game's stats",
        logCount(statItems_.size()));

    completionHash_ = textHash("completionstate");
    robbedHash_ = textHash("robbed");
    storyHash_ = textHash("story000");
    inventoryBySlotAvailable_ = nativeAvailable(native::getInventoryBySlot);
}

bool ProgressScan::gatesOpen(const ScanTick& now, uint64_t nextRunTick) const {
    return now.validTicks > kSteadyTicks && now.tick >= nextRunTick &&
           bridge_->syncEnabled.load(std::memory_order_relaxed);
}

void ProgressScan::collectibleStep(const ScanTick& now) {
    if (collectibles_.empty() || !gatesOpen(now, collectibleNextRun_)) {
        return;
    }
    bool recordCategories = !categories_.empty() && !collectibleFirstPass_;
    for (size_t n = 0; n < kCollectibleBatch && collectibleCursor_ < collectibles_.size(); ++n) {
        Collectible& entry = collectibles_[collectibleCursor_++];
        if (recordCategories) {
            entry.category = getItemCategory(entry.id);
        }
        if (!entry.collected && getItemCollected(entry.id) > 0) {
            entry.collected = true;
            if (!entry.isPosition || !collectibleFirstPass_) {
                bridge_->pushCollected(entry.id);
            } else {
                bridge_->pushFound(entry.id, now.x, now.y, {});
            }
        }
    }
    if (collectibleCursor_ >= collectibles_.size()) {
        finishCollectiblePass(now);
    }
}

void ProgressScan::finishCollectiblePass(const ScanTick& now) {
    if (!categories_.empty()) {
        std::unordered_map<uint32_t, int64_t> knownByCategory;
        for (const Collectible& entry : collectibles_) {
            if (entry.collected) {
                ++knownByCategory[entry.category];
            }
        }
        for (CategoryRecord& record : categories_) {
            auto it = knownByCategory.find(record.id);
            updateCategory(record, it == knownByCategory.end() ? 0 : it->second, now);
        }
    }
    collectibleCursor_ = 0;
    collectibleFirstPass_ = true;
    collectibleNextRun_ = now.tick + kCollectiblePause;
}

// The counts come from the game and are trusted for nothing: the arithmetic is 64-bit, and a
// rise is never turned into more finds than the category can hold.
void ProgressScan::updateCategory(CategoryRecord& record, int64_t known, const ScanTick& now) {
    const int32_t found = getCategoryFound(record.id, 0);
    if (!record.complete && categoryTotalAvailable_ && record.markerCount > 0 &&
        found == record.markerCount && getCategoryTotal(record.id, 0) == record.markerCount) {
        record.complete = true;
        bridge_->pushCollected(record.id);
        logMessage("Game sync: category %08X (%s) complete, its %d markers ticked", record.id,
                   record.name.c_str(), record.markerCount);
    }
    if (found < 0) {
        return;
    }
    const int64_t diff = static_cast<int64_t>(found) - known;
    if (!record.baseline) {
        record.baseline = true;
        record.lastDiff = diff;
        logMessage("Game sync: category %08X (%s): %d found, %lld by known ids", record.id,
                   record.name.c_str(), found, static_cast<long long>(known));
        return;
    }
    if (diff > record.lastDiff && now.positionValid) {
        if (!record.pending) {
            record.pendingX = now.x;
            record.pendingY = now.y;
            record.pending = true;
            return;
        }
        const int64_t finds = std::min(diff - record.lastDiff, categoryCapacity(record));
        for (int64_t i = 0; i < finds; ++i) {
            bridge_->pushFound(record.id, record.pendingX, record.pendingY, {});
        }
        if (finds > 0) {
            logMessage("Game sync: category %08X (%s): %lld find(s) without a known id", record.id,
                       record.name.c_str(), static_cast<long long>(finds));
        }
        record.lastDiff = diff;
        record.pending = false;
        return;
    }
    record.pending = false;
    if (diff < record.lastDiff) {
        record.lastDiff = diff;
    }
}

// The most finds one rise of the category can stand for: its marker pool (a find is matched to
// one of those markers) and the game's own total, whichever is smaller and known.
int64_t ProgressScan::categoryCapacity(const CategoryRecord& record) const {
    int64_t capacity = record.markerCount > 0 ? record.markerCount : 0;
    if (categoryTotalAvailable_) {
        const int32_t total = getCategoryTotal(record.id, 0);
        if (total > 0 && (capacity == 0 || total < capacity)) {
            capacity = total;
        }
    }
    return capacity;
}

void ProgressScan::rebuildInventories(const EntityRef& player) {
    uint64_t raw[4] = {getCharacterInventory(player), 0, 0, 0};
    if (inventoryBySlotAvailable_) {
        for (uint32_t slot = 0; slot < 3; ++slot) {
            raw[slot + 1] = getInventoryBySlot(slot);
        }
    }
    inventoryIds_.clear();
    for (uint64_t value : raw) {
        auto id = static_cast<uint32_t>(value);
        if (id == 0 || id == 0xFFFFFFFFu || inventoryIds_.size() >= kMaxInventories) {
            continue;
        }
        bool kept = false;
        for (uint32_t existing : inventoryIds_) {
            kept = kept || existing == id;
        }
        if (!kept) {
            inventoryIds_.push_back(id);
        }
    }
    if (!inventoryLogged_ || raw[0] != loggedCharacterInventory_) {
        inventoryLogged_ = true;
        loggedCharacterInventory_ = raw[0];
        logMessage(
            "Game sync: inventory ids raw: ped=0x%llX character0=0x%llX character1=0x%llX "
            "character2=0x%llX (%d usable)",
            static_cast<unsigned long long>(raw[0]), static_cast<unsigned long long>(raw[1]),
            static_cast<unsigned long long>(raw[2]), static_cast<unsigned long long>(raw[3]),
            static_cast<int>(inventoryIds_.size()));
    }
}

void ProgressScan::inventoryStep(const ScanTick& now) {
    if ((gangLocations_.empty() && weaponKits_.empty()) || !collectibleFirstPass_ ||
        !gatesOpen(now, inventoryNextRun_)) {
        return;
    }
    if (gangCursor_ == 0 && kitCursor_ == 0 && !weaponKits_.empty() && !now.player.empty()) {
        rebuildInventories(now.player);
    }
    for (size_t n = 0; n < kInventoryBatch; ++n) {
        if (gangCursor_ < gangLocations_.size()) {
            Marked& gang = gangLocations_[gangCursor_++];
            if (!gang.done) {
                StatKey key;
                key.nameHash = kGangLocationStat;
                key.index = 0;
                key.owner = gang.id;
                int32_t value = 0;
                if (isStatValid(&key) != 0 && readStatBool(&key, &value) != 0 && value != 0) {
                    gang.done = true;
                    bridge_->pushCollected(gang.id);
                }
            }
        } else if (kitCursor_ < weaponKits_.size()) {
            Marked& kit = weaponKits_[kitCursor_++];
            if (!kit.done) {
                for (uint32_t inventory : inventoryIds_) {
                    if (getInventoryCount(inventory, kit.id) > 0) {
                        kit.done = true;
                        bridge_->pushCollected(kit.id);
                        break;
                    }
                }
            }
        } else {
            break;
        }
    }
    if (gangCursor_ >= gangLocations_.size() && kitCursor_ >= weaponKits_.size()) {
        finishInventoryPass(now);
    }
}

void ProgressScan::finishInventoryPass(const ScanTick& now) {
    size_t cleared = 0;
    size_t owned = 0;
    for (const Marked& gang : gangLocations_) {
        cleared += gang.done ? 1 : 0;
    }
    for (const Marked& kit : weaponKits_) {
        owned += kit.done ? 1 : 0;
    }
    if (!inventoryPassFinished_ || cleared + owned != lastInventorySum_) {
        inventoryPassFinished_ = true;
        lastInventorySum_ = cleared + owned;
        logMessage(
            "Game sync: %llu of %llu gang locations cleared, %llu of %llu weapon kits owned (%d "
            "inventories)",
            logCount(cleared), logCount(gangLocations_.size()), logCount(owned),
            logCount(weaponKits_.size()), static_cast<int>(inventoryIds_.size()));
        std::string text;
        char line[24];
        for (const Marked& gang : gangLocations_) {
            if (gang.done) {
                std::snprintf(line, sizeof line, "g %X\n", static_cast<unsigned>(gang.id));
                text += line;
            }
        }
        for (const Marked& kit : weaponKits_) {
            if (kit.done) {
                std::snprintf(line, sizeof line, "k %X\n", static_cast<unsigned>(kit.id));
                text += line;
            }
        }
        // The report is a convenience: a write that fails is simply tried at the next change.
        (void)platform::replaceFileAtomically(syncStatePath_, text);
    }
    gangCursor_ = 0;
    kitCursor_ = 0;
    inventoryNextRun_ = now.tick + kInventoryPause;
}

StatKey ProgressScan::statKeyFor(const StatItem& item) const {
    StatKey key;
    key.index = item.id;
    key.owner = storyHash_;
    if (item.kind == 'm') {
        key.nameHash = kMeditationStat;
    } else if (item.kind == 'q' || item.kind == 'r') {
        key.nameHash = robbedHash_;
    } else {
        key.nameHash = completionHash_;
    }
    return key;
}

void ProgressScan::statisticsStep(const ScanTick& now) {
    if (statItems_.empty() || !collectibleFirstPass_ || !gatesOpen(now, statNextRun_)) {
        return;
    }
    for (size_t n = 0; n < kStatisticsBatch && statCursor_ < statItems_.size(); ++n) {
        StatItem& item = statItems_[statCursor_++];
        if (item.done) {
            continue;
        }
        StatKey key = statKeyFor(item);
        int32_t value = 0;
        int32_t ok = item.kind == 'm' ? readStatBool(&key, &value) : readStatInt(&key, &value);
        if (ok == 0 || value == 0) {
            continue;
        }
        item.done = true;
        if (item.kind == 't' || item.kind == 'r' || !statFirstPass_) {
            bridge_->pushCollected(item.id);
        } else {
            std::vector<TrailPoint> trail;
            if (now.track != nullptr) {
                trail = *now.track;
            }
            bridge_->pushFound(item.id, now.x, now.y, std::move(trail));
        }
    }
    if (statCursor_ >= statItems_.size()) {
        finishStatisticsPass(now);
    }
}

void ProgressScan::finishStatisticsPass(const ScanTick& now) {
    size_t stunts = 0;
    size_t jumps = 0;
    size_t meditation = 0;
    size_t robberies = 0;
    for (const StatItem& item : statItems_) {
        if (!item.done) {
            continue;
        }
        switch (item.kind) {
            case 't':
                ++stunts;
                break;
            case 'j':
                ++jumps;
                break;
            case 'm':
                ++meditation;
                break;
            default:
                ++robberies;
                break;
        }
    }
    size_t sum = stunts + jumps + meditation + robberies;
    if (!statSumLogged_ || sum != lastStatSum_) {
        statSumLogged_ = true;
        lastStatSum_ = sum;
        logMessage(
            "Game sync: %llu stunts, %llu base jumps, %llu meditation spots, %llu robbery "
            "locations "
            "done (game stats)",
            logCount(stunts), logCount(jumps), logCount(meditation), logCount(robberies));
    }
    statCursor_ = 0;
    statFirstPass_ = true;
    statNextRun_ = now.tick + kStatisticsPause;
}

}  // namespace kmap
