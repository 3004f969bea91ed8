#pragma once

// The stand-in game world: terrain, the player and a vehicle, the map screen's state, game
// items with their collected state, category counts, statistics, three character
// inventories and minimap blips; and the game's natives answered from it.
//
// One class, several files: world.cpp (set-up, loading a world file, time), world_natives.cpp
// (the natives and their switches), world_items.cpp (items, categories, statistics,
// inventories), world_player.cpp (the player, the vehicle, area streaming) and world_map.cpp
// (the map screen and the minimap blips).
//
// Thread use: every member function takes the world's lock, so the game loop (step and the
// scenario operations) and the host's script thread (callNative) may call at the same time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "world/natives.h"
#include "worlddata/world_data.h"

namespace kmap::standin {

// An entity reference as the natives pass it: two 64-bit words.
struct EntityWords {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const EntityWords&) const = default;
};

// How the game keeps an item's state, and so which natives report it.
enum class ItemTrack : std::uint8_t {
    Collect,     // getItemCollected; counts in its category
    Gang,        // bool statistic (kGangStat, 0, owner = id)
    Kit,         // owned by the current character's inventory
    Completion,  // int statistic ("completionstate", id, "story000")
    Meditation,  // bool statistic (kMeditationStat, id, "story000")
    Robbed,      // int statistic ("robbed", id, "story000")
};

struct WorldItem {
    std::uint32_t id = 0;
    ItemTrack track = ItemTrack::Collect;
    double x = 0, y = 0, z = 0;
    std::uint32_t category = 0;     // 0 for none
    std::uint32_t subcategory = 0;  // second key of the category counts
    int state = 0;                  // above 0: collected / done (the value of an int statistic)
    char kind = '-';                // what the plug-in's item list calls it; '-' unlisted
    std::string name;               // its marker key or pool name there
};

struct WorldCategory {
    std::uint32_t id = 0;
    std::uint32_t subcategory = 0;
    int total = 0;
    std::string name;
};

struct WorldLabel {
    double x = 0, y = 0;
    std::string name;
};

struct WorldBlip {
    std::uint32_t handle = 0;
    std::uint32_t style = 0;
    float x = 0, y = 0, z = 0;
    std::uint32_t sprite = 0;
    std::uint32_t spriteFlag = 0;
    std::uint32_t label = 0;
};

struct PlayerSnapshot {
    bool present = true;  // false: a loading screen, no player character
    double x = 0, y = 0, z = 0;
    float heading = 0;      // degrees
    float viewHeading = 0;  // degrees, the gameplay camera
    float value = 200;      // the entity value native's answer (health)
    bool inVehicle = false;
    bool frozen = false;
    int character = 0;  // 0, 1, 2: whose inventory is the player's
};

struct MapScreen {
    bool open = false;
    double centerX = 0, centerY = 0;
    double zoom = 1;
    double cursorX = 0, cursorY = 0;  // the map cursor's world position
};

// One native call as the world saw it.
struct NativeCallRecord {
    std::uint64_t hash = 0;
    std::vector<std::uint64_t> words;
};

class World {
public:
    static constexpr std::uint32_t kDefaultBuild = 0x6af783d4u;
    static constexpr std::uint32_t kGangStat = 0x7b9f9321u;
    static constexpr std::uint32_t kMeditationStat = 0xa74bee3du;
    static constexpr std::uint64_t kPlayerHandle = 0x0000000000000101ull;
    static constexpr std::uint64_t kVehicleHandle = 0x0000000000000202ull;

    World();

    // --- configuration -------------------------------------------------------------------
    void setGameBuild(std::uint32_t build);
    std::uint32_t gameBuild() const;
    // Seconds the game takes to stream in an area far from the loaded one (default 0.25).
    void setAreaLoadSeconds(double seconds);

    // --- natives ---------------------------------------------------------------------------
    // Answers one native. `words` are the pushed argument words; the result is written into
    // `result` (zeroed first). Returns false when the native is unknown or switched missing:
    // the host then hands the plug-in a null result. Sleeps first when the native is slow.
    bool callNative(std::uint64_t hash, const std::uint64_t* words, std::size_t count,
                    std::array<std::uint8_t, 32>& result);
    bool nativeExists(std::uint64_t hash) const;
    // slowMs is the sleep of a slow native.
    void setNativeMode(NativeId id, NativeMode mode, int slowMs = 50);
    NativeMode nativeMode(NativeId id) const;
    std::uint64_t nativeCalls(NativeId id) const;  // calls answered or refused so far
    // The same by nativeIndexByName's number, for the scenario's text commands: an unknown
    // native (-1) changes nothing and has no calls.
    void setNativeMode(int index, NativeMode mode, int slowMs = 50);
    std::uint64_t nativeCalls(int index) const;
    // Keeps every call (hash and words) from now on; off by default.
    void recordCalls(bool on);
    std::vector<NativeCallRecord> recordedCalls() const;

    // Replaces everything the world knows with the contents of a world file.
    void load(const worlddata::WorldData& data);

    // --- game items ------------------------------------------------------------------------
    void addItem(const WorldItem& item);  // a repeated id replaces the earlier item
    void addCategory(const WorldCategory& category);
    // Sets the item's state to 1: collected, its statistic set, or (kits) one more in the
    // current character's inventory. False for an unknown id.
    bool pickup(std::uint32_t id);
    std::vector<WorldItem> items() const;
    std::size_t collectedCount() const;
    std::vector<WorldLabel> labels() const;
    double groundAt(double x, double y) const;

    // --- the player ------------------------------------------------------------------------
    PlayerSnapshot player() const;
    void setPlayerPresent(bool present);
    void placePlayer(double x, double y);  // a game-side move onto the ground
    void walkTo(double x, double y, double seconds);
    void driveTo(double x, double y, double seconds);  // enters the vehicle first
    void enterVehicle();
    void exitVehicle();
    void setVehicleExists(bool exists);  // a vehicle that vanished while the player sits in it
    void setSuppressed(bool suppressed);
    bool suppressed() const;
    void setCharacter(int slot);                        // 0..2
    std::array<std::uint64_t, 3> inventoryIds() const;  // raw, by character slot
    int setEntityPositionCount() const;                 // moves made through the native

    // --- the map screen --------------------------------------------------------------------
    void openMap();  // centred on the player
    void closeMap();
    void panMap(double dx, double dy, double seconds);
    void zoomMap(double zoom, double seconds);
    void centerMap(double x, double y);
    void setMapCursor(double x, double y);  // detaches the cursor from the centre
    MapScreen map() const;

    // --- blips -----------------------------------------------------------------------------
    std::vector<WorldBlip> blips() const;
    void setRefuseBlips(bool refuse);  // addBlip answers 0
    // Styles, sprites and labels the game knows; an empty list accepts every hash. addBlip
    // refuses an unknown style; unknown sprites and labels are ignored.
    void setBlipHashes(std::vector<std::uint32_t> styles, std::vector<std::uint32_t> sprites,
                       std::vector<std::uint32_t> labels);
    static constexpr std::size_t kMaxBlips = 128;

    // --- time ------------------------------------------------------------------------------
    // One game frame: movements, falling, area streaming, map animations.
    void step(double dt);
    double time() const;

private:
    struct StatId {
        std::uint32_t name;
        std::uint32_t index;
        std::uint64_t owner;
        auto operator<=>(const StatId&) const = default;
    };
    struct Motion {
        bool active = false;
        double fromX = 0, fromY = 0, toX = 0, toY = 0;
        double start = 0, duration = 0;
    };

    // The world's answer to one native (world_natives.cpp); `w` holds 8 words, zero-padded.
    bool answer(NativeId id, const std::uint64_t* w, std::array<std::uint8_t, 32>& result);
    bool isPlayer(EntityWords ref) const;
    bool isVehicle(EntityWords ref) const;
    void moveEntity(EntityWords ref, double x, double y, double z);
    bool areaLoadedAt(double x, double y) const;
    void requestArea(double x, double y);  // the game starts streaming an area in
    void advancePlayer(double dt);         // walking, falling and streaming by one frame
    void advanceMap();                     // the map's pan, zoom and cursor at now_
    void registerStats(const WorldItem& item);
    StatId statFor(const WorldItem& item) const;
    int categoryFound(std::uint32_t category, std::uint32_t sub) const;
    int categoryTotal(std::uint32_t category, std::uint32_t sub) const;
    double ground(double x, double y) const;
    void settle(double dt);

    mutable std::mutex mutex_;
    std::uint32_t build_ = kDefaultBuild;
    double now_ = 0;

    std::array<NativeMode, kNativeCount> modes_{};
    std::array<int, kNativeCount> slowMs_{};
    std::array<std::uint64_t, kNativeCount> calls_{};
    bool recording_ = false;
    std::vector<NativeCallRecord> records_;

    std::vector<WorldItem> items_;
    std::map<std::uint32_t, std::size_t> itemIndex_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, WorldCategory> categories_;
    std::map<StatId, std::int32_t> stats_;
    std::array<std::uint64_t, 3> inventories_{};  // raw ids; items match their low half
    std::array<std::map<std::uint32_t, int>, 3> inventoryContents_;
    worlddata::HeightGrid heights_;  // empty: the built-in terrain
    std::vector<WorldLabel> labels_;
    std::vector<std::uint32_t> styles_, sprites_, blipLabels_;

    PlayerSnapshot player_;
    double vehicleX_ = 0, vehicleY_ = 0, vehicleZ_ = 0;
    float vehicleHeading_ = 0;
    bool vehicleExists_ = true;
    std::uint64_t generation_ = 1;  // changes when the player character is recreated
    Motion walk_;
    bool walkInVehicle_ = false;
    bool suppressed_ = false;
    int setPositionCount_ = 0;

    double loadedX_ = 0, loadedY_ = 0;
    bool loadPending_ = false;
    double pendingX_ = 0, pendingY_ = 0, pendingDone_ = 0;
    double areaLoadSeconds_ = 0.25;

    MapScreen map_;
    bool cursorFollowsCenter_ = true;
    Motion pan_;
    double zoomFrom_ = 1, zoomTo_ = 1, zoomStart_ = 0, zoomDuration_ = 0;
    bool zooming_ = false;

    std::vector<WorldBlip> blips_;
    std::uint32_t nextBlip_ = 1;
    bool refuseBlips_ = false;
};

}  // namespace kmap::standin
