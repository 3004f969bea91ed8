#pragma once
// The script thread's half of the sync of collected state from the game: three scans that ask
// the game, a small batch per tick, which items of game_items.txt are done, and hand each newly
// done item to the overlay thread through the bridge (a bare id, or a find with the player's
// position when the marker must be found by position).
//
//   collectibles (kinds c, p, s, with the category records of kind n): 12 entries per tick,
//     pause 90 ticks after a pass;
//   gang locations and weapon kits (kinds g, k): 8 steps per tick, pause 300, sync_state.txt;
//   statistics (kinds t, j, m, q, r): 24 entries per tick, pause 90.
//
// The first collectible pass separates what was done before the plug-in started (bare ids) from
// what is done while it runs; the other two scans wait for it. Script thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/game_bridge.h"
#include "core/natives.h"

namespace kmap {

// The one game build whose item ids, statistics and blips the plug-in knows.
inline constexpr uint32_t kSupportedGameBuild = 0x6af783d4u;

// What one tick hands to the scans.
struct ScanTick {
    uint64_t tick = 0;
    uint64_t validTicks = 0;
    bool positionValid = false;
    double x = 0.0;
    double y = 0.0;
    EntityRef player;  // the player character of this tick, maybe empty
    const std::vector<TrailPoint>* track = nullptr;  // the recent track, oldest first
};

struct CategoryRecord {
    uint32_t id = 0;
    std::string name;         // also the name of its position pool
    int32_t markerCount = 0;  // markers in the position pool of that name
    // The game's count minus the known ids at the last pass, once a count was known: a count
    // the game reports as negative is no count at all, so it sets no baseline.
    int64_t lastDiff = 0;
    bool baseline = false;
    bool pending = false;
    double pendingX = 0.0;
    double pendingY = 0.0;
    bool complete = false;
};

class ProgressScan {
public:
    // Builds the lists from three separate loads of `gameItemsPath`, logging one
    // "Game sync: scanning ..." line per stage. Every list stays empty on another build, without
    // its natives, or without the file. Also computes the statistic-name hashes.
    void build(const std::filesystem::path& gameItemsPath, uint32_t gameBuild,
               const std::filesystem::path& syncStatePath, GameBridge& bridge);

    void collectibleStep(const ScanTick& now);
    void inventoryStep(const ScanTick& now);
    void statisticsStep(const ScanTick& now);

    bool collectiblesEmpty() const { return collectibles_.empty(); }
    bool collectibleFirstPassComplete() const { return collectibleFirstPass_; }
    uint32_t storyHash() const { return storyHash_; }

    // Sizes of the lists, for the start-up log and tests.
    size_t collectibleCount() const { return collectibles_.size(); }
    size_t categoryCount() const { return categories_.size(); }
    size_t gangLocationCount() const { return gangLocations_.size(); }
    size_t weaponKitCount() const { return weaponKits_.size(); }
    size_t statisticsCount() const { return statItems_.size(); }
    const std::vector<CategoryRecord>& categories() const { return categories_; }

private:
    struct Collectible {
        uint32_t id = 0;
        bool collected = false;
        bool isPosition = false;  // kind p
        uint32_t category = 0;    // recorded in the first pass
    };
    struct Marked {
        uint32_t id = 0;
        bool done = false;
    };
    struct StatItem {
        uint32_t id = 0;
        char kind = 0;
        bool done = false;
    };

    void finishCollectiblePass(const ScanTick& now);
    void updateCategory(CategoryRecord& record, int64_t known, const ScanTick& now);
    int64_t categoryCapacity(const CategoryRecord& record) const;
    void rebuildInventories(const EntityRef& player);
    void finishInventoryPass(const ScanTick& now);
    void finishStatisticsPass(const ScanTick& now);
    StatKey statKeyFor(const StatItem& item) const;
    bool gatesOpen(const ScanTick& now, uint64_t nextRunTick) const;

    GameBridge* bridge_ = nullptr;
    std::filesystem::path syncStatePath_;
    bool categoryTotalAvailable_ = false;
    bool inventoryBySlotAvailable_ = false;

    uint32_t completionHash_ = 0;
    uint32_t robbedHash_ = 0;
    uint32_t storyHash_ = 0;

    std::vector<Collectible> collectibles_;
    std::vector<CategoryRecord> categories_;
    size_t collectibleCursor_ = 0;
    bool collectibleFirstPass_ = false;
    uint64_t collectibleNextRun_ = 0;

    std::vector<Marked> gangLocations_;
    std::vector<Marked> weaponKits_;
    size_t gangCursor_ = 0;
    size_t kitCursor_ = 0;
    uint64_t inventoryNextRun_ = 0;
    std::vector<uint32_t> inventoryIds_;  // at most 4
    bool inventoryLogged_ = false;
    uint64_t loggedCharacterInventory_ = 0;
    bool inventoryPassFinished_ = false;
    size_t lastInventorySum_ = 0;

    std::vector<StatItem> statItems_;
    size_t statCursor_ = 0;
    bool statFirstPass_ = false;
    uint64_t statNextRun_ = 0;
    bool statSumLogged_ = false;
    size_t lastStatSum_ = 0;
};

}  // namespace kmap
