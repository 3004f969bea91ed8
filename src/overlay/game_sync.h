#pragma once
// The overlay thread's half of the game sync: what the script thread's progress scan found in
// the game becomes collected markers. Each frame the bridge is drained; bare ids are resolved
// through the catalog (an item's own marker, a complete pool, a learnt pair), and finds with a
// position are matched to the nearest uncollected marker of the item's pool within 60 m of
// where the player was, or of the player's recent track. A match within 25 m is learnt
// (learned_items.txt), so the next find of that id needs no position.
//
// A batch marks its markers collected and saves progress.json once, whatever its size. A save
// that fails keeps the markers collected in memory and stays owed in the store's save policy
// (MarkerStore::progressSave), which tries it again and tells the player.
//
// Overlay thread only; the object lives as long as the overlay thread's data.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/game_bridge.h"
#include "game/game_item_catalog.h"
#include "overlay/learned_items.h"
#include "overlay/sync_matcher.h"

namespace kmap {

class StringTable;
struct MarkerStore;
struct Settings;

class GameSync {
public:
    // How long the sync toast shows.
    static constexpr double kToastSeconds = 4.0;

    GameSync() : matcher_(catalog_) {}
    GameSync(const GameSync&) = delete;
    GameSync& operator=(const GameSync&) = delete;

    // Overlay start-up: loads pluginFolder/data/game_items.txt, copies the setting game_sync
    // into the bridge (when there is one), loads pluginFolder/learned_items.txt (with its daily
    // backups when progress_backups is on) and logs the counts.
    void start(const std::filesystem::path& pluginFolder, const Settings& settings,
               GameBridge* bridge);

    // The frame step: drains the bridge and, when the catalog loaded and game_sync is on,
    // marks what the finds stand for (otherwise they are dropped); saves the progress once when
    // it changed. The text of the sync toast ("sync.toast" with the
    // number of markers added) when markers were added, else an empty text.
    std::u16string processGameFinds(MarkerStore& store, const Settings& settings,
                                    const StringTable& strings, GameBridge& bridge);

    // One batch against the store, without saving: the number of markers newly collected.
    int32_t matchFinds(MarkerStore& store, const DrainedFinds& finds);

    const GameItemCatalog& catalog() const { return catalog_; }
    bool catalogLoaded() const { return catalogLoaded_; }
    const LearnedItems& learned() const { return learned_; }

private:
    GameItemCatalog catalog_;
    bool catalogLoaded_ = false;
    LearnedItems learned_;
    SyncMatcher matcher_;
};

}  // namespace kmap
