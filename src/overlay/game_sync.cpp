#include "overlay/game_sync.h"

#include <utility>
#include <vector>

#include "core/log.h"
#include "data/marker_store.h"
#include "data/settings.h"
#include "game/line_tokens.h"
#include "i18n/format.h"
#include "i18n/string_table.h"

namespace kmap {

namespace {

constexpr double kSearchRadius = 60.0;
constexpr double kLearnRadius = 25.0;
constexpr size_t kToastUnits = 127;  // a buffer of 128 wide characters with its terminator

unsigned hex32(uint32_t id) {
    return static_cast<unsigned>(id);
}

// Whether any of the keys names a loaded marker.
bool anyKnown(MarkerStore& store, const std::vector<std::string>& keys) {
    store.buildKeyIndex();
    for (const std::string& key : keys) {
        if (store.keyIndex.count(key) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void GameSync::start(const std::filesystem::path& pluginFolder, const Settings& settings,
                     GameBridge* bridge) {
    catalogLoaded_ = catalog_.load(pluginFolder / "data" / "game_items.txt");
    if (bridge != nullptr) {
        bridge->syncEnabled.store(settings.game_sync);
    }
    learned_.backups().enabled = settings.progress_backups;
    learned_.load(pluginFolder / "learned_items.txt");
    logMessage("Game sync: %llu known items, %llu learnt by position, %s",
               logCount(catalog_.items().size()), logCount(learned_.size()),
               settings.game_sync ? "enabled" : "disabled in settings");
}

std::u16string GameSync::processGameFinds(MarkerStore& store, const Settings& settings,
                                          const StringTable& strings, GameBridge& bridge) {
    const DrainedFinds finds = bridge.drainFinds();
    int32_t added = 0;
    if ((!finds.collectedIds.empty() || !finds.foundItems.empty()) && catalogLoaded_ &&
        settings.game_sync) {
        added = matchFinds(store, finds);
    }
    std::u16string toast;
    if (added > 0) {
        logMessage("Game sync: %d marker(s) marked as collected from the game", added);
        toast = formatWide(kToastUnits, strings.translate("sync.toast"), added);
        // A failed save stays owed in the store's save policy, which tries it again.
        (void)store.saveProgress();
    }
    return toast;
}

int32_t GameSync::matchFinds(MarkerStore& store, const DrainedFinds& finds) {
    std::vector<std::string> resolved;
    matcher_.resolve(finds.collectedIds, resolved, &learned_);
    int32_t added = 0;
    std::vector<std::string> single;
    std::vector<std::pair<double, double>> trail;
    for (const FoundItem& find : finds.foundItems) {
        const GameItem* item = catalog_.find(find.id);
        if (item == nullptr) {
            continue;
        }
        const std::vector<std::string>* pool = catalog_.positionPool(item->name);
        if (pool == nullptr) {
            continue;
        }
        const char* name = item->name.c_str();
        const bool positionKind = isPositionKind(item->kind);
        if (positionKind) {
            single.clear();
            matcher_.resolve({find.id}, single, &learned_);
            // A learnt marker or a pool that no loaded marker answers (the marker data changed
            // since) must not swallow the find: it is placed by position instead.
            if (!single.empty() && anyKnown(store, single)) {
                logMessage(
                    "Game sync: %08X (%s) found, %llu marker(s) from its learnt id or a complete "
                    "pool (%s)",
                    hex32(find.id), name, logCount(single.size()), single.front().c_str());
                added += store.markCollected(single, false);
                continue;
            }
        }
        double distance = 0.0;
        std::string marker =
            store.nearestUncollected(*pool, find.x, find.y, kSearchRadius, &distance);
        if (marker.empty() && !find.trail.empty()) {
            trail.clear();
            for (const TrailPoint& point : find.trail) {
                trail.emplace_back(point.x, point.y);
            }
            marker = store.nearestUncollectedToAny(*pool, trail, kSearchRadius, &distance);
            if (!marker.empty()) {
                logMessage("Game sync: %08X (%s) matched along the last positions", hex32(find.id),
                           name);
            }
        }
        if (marker.empty()) {
            logMessage(
                "Game sync: %08X (%s) found at (%.0f, %.0f) but no uncollected marker within "
                "60 m",
                hex32(find.id), name, find.x, find.y);
            continue;
        }
        logMessage("Game sync: %08X (%s) matched by position to %s, %.0f m away", hex32(find.id),
                   name, marker.c_str(), distance);
        if (positionKind && distance <= kLearnRadius && learned_.learn(find.id, marker)) {
            logMessage("Game sync: %08X -> %s learnt (learned_items.txt)", hex32(find.id),
                       marker.c_str());
        }
        // Marked at once, so a second find of this batch cannot take the same marker.
        added += store.markCollected({marker}, false);
    }
    added += store.markCollected(resolved, false);
    return added;
}

}  // namespace kmap
