#pragma once
// The one process-wide record through which the script thread, the overlay thread and the host's
// keyboard callback exchange everything.
//
// Multi-field exchanges are copies under one of four mutexes (playerMutex, teleportMutex,
// foundMutex, blipMutex); no operation ever holds two of them. Everything else is a single
// atomic byte or counter:
// - polled flags, written by one side and read by the other: quit, mapOpen,
//   overlayInteractive, syncEnabled (plain store / load);
// - key flags, set to true by the keyboard callback and consumed by the overlay thread with
//   exchange(false): menuKeyPressed, toggleKeyPressed, collectKeyPressed, teleportKeyPressed,
//   tabPressed;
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

namespace kmap {

// The player's state as the script thread saw it in one tick; published whole.
struct PlayerState {
    bool valid = false;  // the player character exists and x, y are finite this tick
    double x = 0.0;      // world metres; 0 when not valid
    double y = 0.0;
    double z = 0.0;
    float heading = 0.0f;
    float viewHeading = 0.0f;  // the camera heading where the game offers it, else the heading
    float extraValue = 0.0f;
    bool inVehicle = false;
    bool suppressed = false;  // the game is in the state in which nothing is drawn or placed
    uint64_t tick = 0;        // the script's tick counter when the record was made
};

// A teleport posted by the overlay thread and run by the script thread. The texts are already
// translated: the script thread has no string table.
struct TeleportRequest {
    bool pending = false;
    double x = 0.0;  // world metres, calibration offsets already added
    double y = 0.0;
    std::string title;         // UTF-8 title of the target marker
    std::string notReadyText;  // UTF-8, shown when the player cannot be moved
    std::string doneText;      // UTF-8 printf format: one %s, then three floating-point values
};

// One point of the player's recent track, world metres.
struct TrailPoint {
    double x = 0.0;
    double y = 0.0;
};

// An item the game counts as done whose marker must be found by position.
struct FoundItem {
    uint32_t id = 0;
    double x = 0.0;  // where the player was when the find was noticed
    double y = 0.0;
    std::vector<TrailPoint> trail;  // the recent track, oldest first; may be empty
};

// One marker the overlay wants a minimap blip on.
struct BlipTarget {
    uint64_t key = 0;  // FNV-1a 64 of the marker's key: stays the same across publications
    double x = 0.0;    // world metres
    double y = 0.0;
    uint32_t style = 0;   // blip style hash, 0: default style
    uint32_t sprite = 0;  // sprite hash, 0: none
    int32_t rule = -1;    // index of the icon rule that matched, -1: none
    uint32_t label = 0;   // label hash, 0: none
};

// What drainFinds hands over: each list in the order in which it was filled.
struct DrainedFinds {
    std::vector<uint32_t> collectedIds;
    std::vector<FoundItem> foundItems;
};

// A blip target list that is newer than the one the script thread saw last.
struct BlipPublication {
    std::vector<BlipTarget> targets;
    uint64_t generation = 0;
};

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
    std::atomic<int32_t> syncDelaySteps{0};
    std::atomic<bool> quit{false};
    std::atomic<bool> syncEnabled{false};

    std::mutex foundMutex;
    std::vector<uint32_t> collectedIds;
    std::vector<FoundItem> foundItems;

    std::mutex blipMutex;
    std::vector<BlipTarget> blipTargets;
    uint64_t blipGeneration = 0;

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
};

// The single instance.
GameBridge& gameBridge();

}  // namespace kmap
