#pragma once
// The plain values that cross between the threads through the GameBridge: what the script
// thread publishes (the player's state, the game's finds) and what the overlay thread asks for
// (a teleport, minimap blips). No locks here: the drawing code includes this header to read
// copies of them without seeing the bridge.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// The few settings the script thread works with, as the overlay thread loaded them: the script
// thread keeps its own copy and never reads the overlay's settings record. Held inline (no heap):
// the bridge outlives the module's static destructors, and at an unload that leaves a thread
// behind nothing it holds may be freed.
struct ScriptSettings {
    bool statProbe = false;           // stat_probe
    bool minimapBlipCatalog = false;  // minimap_blip_catalog

    // minimap_blip_style; a longer name is cut to kStyleCapacity - 1 bytes.
    static constexpr size_t kStyleCapacity = 64;
    void setMinimapBlipStyle(std::string_view style) {
        const size_t length = std::min(style.size(), kStyleCapacity - 1);
        style.copy(minimapBlipStyleText, length);
        minimapBlipStyleText[length] = '\0';
    }
    std::string_view minimapBlipStyle() const { return minimapBlipStyleText; }

private:
    char minimapBlipStyleText[kStyleCapacity] = {};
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

}  // namespace kmap
