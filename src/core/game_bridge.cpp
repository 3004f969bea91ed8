#include "core/game_bridge.h"

#include <utility>

namespace kmap {

namespace {

// Keeps the bridge alive past the static destructors of the module: the union member is never
// destroyed.
union BridgeStorage {
    GameBridge bridge;
    BridgeStorage() : bridge() {}
    ~BridgeStorage() {}
};

}  // namespace

GameBridge& gameBridge() {
    // Built on first use, so it is ready whichever loader entry or constructor asks first.
    static BridgeStorage storage;
    return storage.bridge;
}

void GameBridge::publishPlayer(const PlayerState& state) {
    std::lock_guard lock(playerMutex);
    player = state;
}

PlayerState GameBridge::readPlayer() {
    std::lock_guard lock(playerMutex);
    return player;
}

void GameBridge::postTeleport(double x, double y, std::string title, std::string notReadyText,
                              std::string doneText) {
    std::lock_guard lock(teleportMutex);
    teleport.pending = true;
    teleport.x = x;
    teleport.y = y;
    teleport.title = std::move(title);
    teleport.notReadyText = std::move(notReadyText);
    teleport.doneText = std::move(doneText);
}

std::optional<TeleportRequest> GameBridge::takeTeleport() {
    std::lock_guard lock(teleportMutex);
    if (!teleport.pending) {
        return std::nullopt;
    }
    TeleportRequest taken = teleport;
    teleport.pending = false;
    return taken;
}

void GameBridge::pushCollected(uint32_t id) {
    std::lock_guard lock(foundMutex);
    collectedIds.push_back(id);
}

void GameBridge::pushFound(uint32_t id, double x, double y, std::vector<TrailPoint> trail) {
    std::lock_guard lock(foundMutex);
    foundItems.push_back(FoundItem{id, x, y, std::move(trail)});
}

DrainedFinds GameBridge::drainFinds() {
    DrainedFinds drained;
    {
        std::lock_guard lock(foundMutex);
        drained.collectedIds.swap(collectedIds);
    }
    {
        std::lock_guard lock(foundMutex);
        drained.foundItems.swap(foundItems);
    }
    return drained;
}

void GameBridge::publishBlipTargets(std::vector<BlipTarget> targets) {
    std::lock_guard lock(blipMutex);
    blipTargets = std::move(targets);
    ++blipGeneration;
}

std::optional<BlipPublication> GameBridge::readBlipTargets(uint64_t lastSeenGeneration) {
    std::lock_guard lock(blipMutex);
    if (blipGeneration == lastSeenGeneration) {
        return std::nullopt;
    }
    return BlipPublication{blipTargets, blipGeneration};
}

void GameBridge::publishScriptSettings(ScriptSettings settings) {
    std::lock_guard lock(scriptSettingsMutex);
    scriptSettings = std::move(settings);
    ++scriptSettingsGeneration;
}

std::optional<ScriptSettings> GameBridge::readScriptSettings(uint64_t& lastSeenGeneration) {
    std::lock_guard lock(scriptSettingsMutex);
    if (scriptSettingsGeneration == lastSeenGeneration) {
        return std::nullopt;
    }
    lastSeenGeneration = scriptSettingsGeneration;
    return scriptSettings;
}

void GameBridge::releaseHeldValues() {
    {
        // Swapped out, not assigned: a string assigned an empty one keeps its buffer.
        ScriptSettings none;
        std::lock_guard lock(scriptSettingsMutex);
        std::swap(scriptSettings, none);
    }
    {
        TeleportRequest none;
        std::lock_guard lock(teleportMutex);
        std::swap(teleport, none);
    }
    {
        std::lock_guard lock(foundMutex);
        std::vector<uint32_t>().swap(collectedIds);
        std::vector<FoundItem>().swap(foundItems);
    }
    {
        std::lock_guard lock(blipMutex);
        std::vector<BlipTarget>().swap(blipTargets);
    }
}

}  // namespace kmap
