#pragma once
// The script thread's half of the minimap blips: it keeps the game's blips in step with the
// target list the overlay publishes (a kept target keeps its blip, a new one gets a blip, one
// that left loses it), and runs the catalog mode once: up to 48 blips of the names in
// data/minimap_catalog.txt in rings of 12 around the player (40 m apart, the first at 12
// o'clock, then clockwise) for five minutes, normal blips set aside meanwhile.
//
// The game refusing a blip stops the normal blips for the rest of the run (the ones placed
// stay); a refused catalog blip is only logged. Blips are not removed when the plug-in ends.
//
// Script thread only: every call here may call natives.

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "core/game_bridge.h"
#include "game/minimap_icons.h"

namespace kmap {

struct ScriptBlip {
    uint32_t handle = 0;
    uint64_t key = 0;
    bool keep = false;
};

// What one tick tells the blip steps.
struct MinimapTick {
    uint64_t validTicks = 0;
    PlayerState player;            // this tick's reading
    uint32_t defaultStyle = 0;     // textHash of the setting minimap_blip_style
    uint64_t nowMilliseconds = 0;  // the tick count the catalog's five minutes run on
};

class MinimapBlips {
public:
    static constexpr uint64_t kCatalogMilliseconds = 300000;
    static constexpr size_t kCatalogMaxBlips = 48;

    // Start-up: which blip natives the game offers (`available`: addBlip, removeBlip and
    // blipExists together, on the supported build; the sprite and label natives are optional).
    void startUp(bool available, bool spriteAvailable, bool labelAvailable);
    // Reads the catalog names (the loop does so only with the setting minimap_blip_catalog on)
    // and logs "Minimap catalog: N names to show"; a missing file gives none.
    void loadCatalog(const std::filesystem::path& catalogFile);

    // The catalog step, then the blip step (each checks its own conditions).
    void tick(const MinimapTick& now, GameBridge& bridge);

    void catalogStep(const MinimapTick& now);
    void blipStep(const MinimapTick& now, GameBridge& bridge);

    bool available() const { return available_; }
    bool stopped() const { return stopped_; }
    bool catalogActive() const { return catalogActive_; }
    const std::vector<ScriptBlip>& blips() const { return blips_; }
    const std::vector<CatalogEntry>& catalogNames() const { return catalogNames_; }

private:
    void removeAll(std::vector<uint32_t>& handles);
    void placeTargets(const std::vector<BlipTarget>& targets, const std::vector<bool>& matched,
                      const MinimapTick& now);

    bool available_ = false;
    bool spriteAvailable_ = false;
    bool labelAvailable_ = false;
    bool stopped_ = false;
    std::vector<ScriptBlip> blips_;
    uint64_t lastGeneration_ = 0;
    std::map<int32_t, int> rulePlacements_;  // blips logged per rule index over the run

    std::vector<CatalogEntry> catalogNames_;
    std::vector<uint32_t> catalogHandles_;
    bool catalogActive_ = false;
    bool catalogDone_ = false;
    uint64_t catalogExpiry_ = 0;
};

}  // namespace kmap
