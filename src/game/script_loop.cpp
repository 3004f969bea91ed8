#include "game/script_loop.h"

#include <cmath>
#include <optional>
#include <utility>

#include "core/host_api.h"
#include "core/log.h"
#include "core/natives.h"
#include "data/settings.h"
#include "game/teleport.h"
#include "game/text_hash.h"
#include "platform/clock.h"

namespace kmap {

namespace {

constexpr size_t kTrackSamples = 120;
constexpr uint64_t kTrackInterval = 30;

}  // namespace

void ScriptLoop::takeSettings() {
    if (std::optional<ScriptSettings> settings = bridge_->readScriptSettings(settingsGeneration_)) {
        settings_ = std::move(*settings);
    }
}

bool ScriptLoop::startUp(const std::filesystem::path& pluginFolder, GameBridge& bridge) {
    bridge_ = &bridge;
    settings_ = scriptSettingsOf(Settings{});
    takeSettings();
    bool buildMatches = bridge.gameBuild == kSupportedGameBuild;
    std::filesystem::path dataFolder = pluginFolder / "data";

    rotationAvailable_ = nativeAvailable(native::getRotationVector);
    suppressionAvailable_ = nativeAvailable(native::querySuppression);
    entityValueAvailable_ = nativeAvailable(native::getEntityValue);
    inVehicleAvailable_ = nativeAvailable(native::isInVehicle);

    scan_.build(dataFolder / "game_items.txt", bridge.gameBuild, pluginFolder / "sync_state.txt",
                bridge);

    if (!scan_.collectiblesEmpty()) {
        nameProbe_.load(pluginFolder / "probe_names.txt", pluginFolder / "probe_results.txt");
    }
    statProbeOn_ = settings_.statProbe && buildMatches;
    if (statProbeOn_) {
        statProbe_.load(dataFolder / "stat_probe.txt", pluginFolder / "stat_probe_results.txt",
                        scan_.storyHash());
    }

    if (settings_.minimapBlipCatalog) {
        minimap_.loadCatalog(dataFolder / "minimap_catalog.txt");
    }

    const bool blipNatives = buildMatches && nativeAvailable(native::addBlip) &&
                             nativeAvailable(native::removeBlip) &&
                             nativeAvailable(native::blipExists);
    minimap_.startUp(blipNatives, nativeAvailable(native::setBlipSprite),
                     nativeAvailable(native::setBlipLabel));
    logMessage("Minimap blips: game natives %s",
               blipNatives ? "available" : "not available on this build");

    return !bridge.quit.load(std::memory_order_relaxed);
}

void ScriptLoop::readPlayer(PlayerState& state, EntityRef& player) {
    state = PlayerState{};
    state.tick = tick_;
    if (suppressionAvailable_) {
        state.suppressed = querySuppression() != 0;
    }
    player = getPlayerCharacter();
    if (player.empty() || entityExists(player) == 0) {
        return;
    }
    Vec3f position = getEntityPosition(player);
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        return;
    }
    state.valid = true;
    state.x = position.x;
    state.y = position.y;
    // The height takes no part in the map position; a broken one must not reach the overlay.
    state.z = std::isfinite(position.z) ? position.z : 0.0;
    state.heading = getEntityHeading(player);
    state.viewHeading = rotationAvailable_ ? getRotationVector(2).z : state.heading;
    if (entityValueAvailable_) {
        state.extraValue = getEntityValue(player);
    }
    if (inVehicleAvailable_) {
        state.inVehicle = isInVehicle(player) != 0;
    }
}

bool ScriptLoop::tick() {
    ++tick_;
    const HostApi& host = hostApi();
    if (bridge_->overlayInteractive.load(std::memory_order_acquire) &&
        host.blockGameInput != nullptr) {
        host.blockGameInput(1);
    }

    std::optional<TeleportRequest> request = bridge_->takeTeleport();
    if (request) {
        teleport(*request, *bridge_);
    }

    PlayerState state;
    EntityRef player;
    readPlayer(state, player);
    bridge_->publishPlayer(state);
    validTicks_ = state.valid ? validTicks_ + 1 : 0;

    ScanTick now;
    now.tick = tick_;
    now.validTicks = validTicks_;
    now.positionValid = state.valid;
    now.x = state.x;
    now.y = state.y;
    now.player = player;
    now.track = &track_;

    scan_.collectibleStep(now);
    scan_.inventoryStep(now);

    if (state.valid && tick_ >= nextTrackSample_) {
        track_.push_back(TrailPoint{state.x, state.y});
        if (track_.size() > kTrackSamples) {
            track_.erase(track_.begin());
        }
        nextTrackSample_ = tick_ + kTrackInterval;
    }

    scan_.statisticsStep(now);

    nameProbe_.step(validTicks_);
    if (statProbeOn_) {
        statProbe_.step(validTicks_, scan_.collectibleFirstPassComplete());
    }

    // The minimap steps place their blips with this style when a target names none.
    takeSettings();
    defaultBlipStyle_ = textHash(settings_.minimapBlipStyle());
    MinimapTick minimapTick;
    minimapTick.validTicks = validTicks_;
    minimapTick.player = state;
    minimapTick.defaultStyle = defaultBlipStyle_;
    minimapTick.nowMilliseconds = platform::tickCount64();
    minimap_.tick(minimapTick, *bridge_);

    if (host.scriptWait != nullptr) {
        host.scriptWait(0);
    }
    request.reset();
    return !bridge_->quit.load(std::memory_order_relaxed);
}

}  // namespace kmap
