#pragma once
// The overlay thread's half of the minimap blips: once a second it chooses the nearest
// uncollected markers of the shown source around the player (setting minimap_blips, within
// minimap_blip_range metres, visible categories only) and hands them to the script thread
// through the bridge, each with the style, sprite and label its icon rule and game item give.
//
// A list goes to the bridge only when it differs from the one handed over last, so an unchanged
// neighbourhood costs the script thread nothing. With the setting at 0, the overlay switched
// off or the game's map open (the blips belong to the minimap), an empty list asks the script
// thread to remove its blips; while the player is not known nothing is sent.
//
// Overlay thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/game_bridge.h"
#include "data/marker_store.h"
#include "game/game_item_catalog.h"
#include "game/minimap_icons.h"

namespace kmap {

struct Settings;

class MinimapTargets {
public:
    // Overlay start-up: the icon rules of dataFolder/minimap_icons.txt with their log lines, and
    // the game item behind each marker key (kinds c, g and k of the catalog; the first item of
    // a key wins) for the labels.
    void start(const std::filesystem::path& dataFolder, const Settings& settings,
               const GameItemCatalog& catalog);

    // The frame step: at most once a second of `nowSeconds`, publishes the targets when they
    // changed. `mapOpen`: the game's world map is open.
    void frame(double nowSeconds, const MarkerStore& store, const Settings& settings, bool mapOpen,
               const PlayerState& player, GameBridge& bridge);

    // The targets around the player now, nearest first.
    void choose(const MarkerStore& store, const Settings& settings, const PlayerState& player,
                std::vector<BlipTarget>& out);

    const MinimapIconRules& rules() const { return rules_; }
    // The list the script thread was last given.
    const std::vector<BlipTarget>& published() const { return published_; }

private:
    struct ItemOfKey {
        char kind = 0;
        uint32_t id = 0;
    };

    MinimapIconRules rules_;
    std::unordered_map<std::string, ItemOfKey> itemOfKey_;
    std::vector<NearbyMarker> nearby_;
    std::vector<BlipTarget> wanted_;
    std::vector<BlipTarget> published_;
    double nextRun_ = 0.0;
};

}  // namespace kmap
