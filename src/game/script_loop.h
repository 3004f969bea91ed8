#pragma once
// The script thread's loop after the overlay has started: the start-up checks and lists, then
// one tick per host script frame. Each tick serves a pending teleport, reads the player's state
// and publishes it, advances the progress scans and the probes by a small batch, keeps the
// minimap blips in step with the overlay's targets and yields with scriptWait(0). All work is
// paced by tick counts; a tick does a bounded number of native calls (12 collectible checks, 8
// inventory steps, 24 statistics reads, 40 probe names, 24 stat-probe entries at the most, and
// the blip work when the overlay published a new target list).
//
// Script thread only; the object is local to scriptMain.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/game_bridge.h"
#include "game/minimap_blips.h"
#include "game/probes.h"
#include "game/progress_scan.h"

namespace kmap {

class ScriptLoop {
public:
    // Start-up after OverlayWindow::start: the existence checks, the scan lists, the probe inputs
    // and the minimap flags, with their log lines. The settings are the copy the overlay
    // published through the bridge (the defaults while none was); each tick takes a newer one.
    // Returns false when quit is already set: the caller then returns at once.
    bool startUp(const std::filesystem::path& pluginFolder, GameBridge& bridge);

    // One tick, ending with scriptWait(0). False when quit is set: leave the loop.
    bool tick();

    uint64_t tickCount() const { return tick_; }
    uint64_t validTicks() const { return validTicks_; }
    const std::vector<TrailPoint>& track() const { return track_; }
    const ProgressScan& scan() const { return scan_; }
    bool minimapNativesAvailable() const { return minimap_.available(); }
    const MinimapBlips& minimap() const { return minimap_; }
    uint32_t defaultBlipStyle() const { return defaultBlipStyle_; }

private:
    void readPlayer(PlayerState& state, EntityRef& player);
    void takeSettings();

    GameBridge* bridge_ = nullptr;
    ScriptSettings settings_;
    uint64_t settingsGeneration_ = 0;

    uint64_t tick_ = 0;
    uint64_t validTicks_ = 0;
    uint64_t nextTrackSample_ = 0;
    std::vector<TrailPoint> track_;

    bool rotationAvailable_ = false;
    bool suppressionAvailable_ = false;
    bool entityValueAvailable_ = false;
    bool inVehicleAvailable_ = false;

    ProgressScan scan_;
    NameProbe nameProbe_;
    StatProbe statProbe_;
    bool statProbeOn_ = false;

    MinimapBlips minimap_;
    uint32_t defaultBlipStyle_ = 0;
};

}  // namespace kmap
