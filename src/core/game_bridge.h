#pragma once
// The one process-wide record through which the script thread, the overlay thread and the host's
// keyboard callback exchange everything.
//
// Multi-field exchanges are copies under one of five mutexes (playerMutex, teleportMutex,
// foundMutex, blipMutex, scriptSettingsMutex); no operation ever holds two of them. Everything else
// is a single atomic byte or counter:
// - polled flags, written by one side and read by the other: quit, mapOpen,
//   overlayInteractive, syncEnabled (plain store / load);
// - key flags, set to true by the keyboard callback and consumed by the overlay thread with
//   exchange(false): menuKeyPressed, toggleKeyPressed, collectKeyPressed, teleportKeyPressed,
//   tabPressed, routeKeyPressed;
// - syncDelaySteps: the keyboard callback adds +1 / -1, the overlay takes it with exchange(0).
// gameBase and gameBuild are written by the script thread before it starts the overlay thread
// and never change afterwards.
//
// The record is built zeroed on first use (so it is ready whichever loader entry asks first) and
// never destroyed: a thread of the host may still look at it while the process ends.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge_values.h"

namespace kmap {

struct GameBridge {
    uint64_t gameBase = 0;
    uint32_t gameBuild = 0;

    std::mutex playerMutex;
    PlayerState player;

    std::mutex teleportMutex;
    TeleportRequest teleport;

    std::atomic<bool> overlayInteractive{false};
    std::atomic<bool> mapOpen{false};
    std::atomic<bool> menuKeyPressed{false};
    std::atomic<bool> toggleKeyPressed{false};
    std::atomic<bool> collectKeyPressed{false};
    std::atomic<bool> teleportKeyPressed{false};
    std::atomic<bool> tabPressed{false};
    std::atomic<bool> routeKeyPressed{false};
    std::atomic<int32_t> syncDelaySteps{0};
    std::atomic<bool> quit{false};
    std::atomic<bool> syncEnabled{false};

    std::mutex foundMutex;
    std::vector<uint32_t> collectedIds;
    std::vector<FoundItem> foundItems;

    std::mutex blipMutex;
    std::vector<BlipTarget> blipTargets;
    uint64_t blipGeneration = 0;

    std::mutex scriptSettingsMutex;
    ScriptSettings scriptSettings;
    uint64_t scriptSettingsGeneration = 0;

    // Script thread: replaces `player`.
    void publishPlayer(const PlayerState& state);
    // Overlay thread: a copy of `player`.
    PlayerState readPlayer();

    // Overlay thread: sets a pending request, overwriting one that was not taken yet.
    void postTeleport(double x, double y, std::string title, std::string notReadyText,
                      std::string doneText);
    // Script thread: the pending request (now no longer pending), or nothing.
    std::optional<TeleportRequest> takeTeleport();

    // Script thread: a game id the overlay can map to markers without a position.
    void pushCollected(uint32_t id);
    // Script thread: a find to be placed by position; the trail is taken over.
    void pushFound(uint32_t id, double x, double y, std::vector<TrailPoint> trail);
    // Overlay thread: takes both lists, emptying them (one critical section per list).
    DrainedFinds drainFinds();

    // Overlay thread: replaces the target list and starts a new generation. An empty list asks
    // for every blip to go.
    void publishBlipTargets(std::vector<BlipTarget> targets);
    // Script thread: the current list and its generation if the generation differs from
    // `lastSeenGeneration`, else nothing. Generations start at 0, before any publication.
    std::optional<BlipPublication> readBlipTargets(uint64_t lastSeenGeneration);

    // Overlay thread (or start-up before it exists): replaces the script thread's settings and
    // starts a new generation.
    void publishScriptSettings(ScriptSettings settings);
    // Script thread: a copy of the settings when their generation differs from
    // `lastSeenGeneration` (set to the copy's generation), else nothing. Generation 0 is the
    // one before any publication.
    std::optional<ScriptSettings> readScriptSettings(uint64_t& lastSeenGeneration);

    // At an unload, once no thread of the plug-in runs: frees what the bridge holds on the heap
    // (the bridge itself is never destroyed, and the unmapped module would leave it unreachable).
    void releaseHeldValues();
};

// The single instance.
GameBridge& gameBridge();

}  // namespace kmap
