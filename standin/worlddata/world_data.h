#pragma once

// The stand-in game's world file: what the game knows before anything happens (build number,
// player start, ground heights, map labels, game items with their state, category counts,
// statistics, the three character inventories, and the blip styles, sprites and labels it
// accepts). The format is described in docs/standin-world.md; `parseWorldData` reads it and
// `formatWorldData` writes the same text back (a parsed file written again is byte-identical).
//
// Plain data and pure functions: nothing here touches files or threads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kmap::worlddata {

inline constexpr std::uint32_t kDefaultBuild = 0x6af783d4u;
inline constexpr std::uint32_t kGangStatHash = 0x7b9f9321u;        // bool, index 0, owner = id
inline constexpr std::uint32_t kMeditationStatHash = 0xa74bee3du;  // bool, index = id

// One-at-a-time hash over the text with A-Z lowered: the game's name hash.
std::uint32_t nameHash(std::string_view text);

// How the game keeps an item's state, and so which natives report it.
enum class ItemTrack : std::uint8_t {
    Collect,     // getItemCollected / getItemTurnedIn = state; counts in its category
    Gang,        // bool statistic (kGangStatHash, 0, owner = id)
    Kit,         // owned by an inventory (`owned` lines); state is 1 when any inventory has it
    Completion,  // int statistic (nameHash("completionstate"), id, nameHash("story000"))
    Meditation,  // bool statistic (kMeditationStatHash, id, nameHash("story000"))
    Robbed,      // int statistic (nameHash("robbed"), id, nameHash("story000"))
};

std::string_view trackName(ItemTrack track);  // "collect", "gang", ...
std::optional<ItemTrack> trackFromName(std::string_view name);

struct PlayerStart {
    double x = 0, y = 0, z = 0;
    double heading = 0;     // degrees
    double value = 200;     // what the entity value native answers (health)
    int characterSlot = 0;  // 0..2: whose inventory is the player character's
    bool operator==(const PlayerStart&) const = default;
};

struct VehicleStart {
    double x = 0, y = 0, z = 0;
    double heading = 0;
    bool operator==(const VehicleStart&) const = default;
};

// Ground heights on a regular grid; between samples the height is bilinear.
struct HeightGrid {
    int cols = 0, rows = 0;
    double x0 = 0, y0 = 0;        // world position of sample (0, 0); columns run +x, rows run +y
    double step = 0;              // metres between samples
    std::vector<double> heights;  // rows * cols, row-major
    bool operator==(const HeightGrid&) const = default;

    // Bilinear height at (x, y), clamped to the grid's edge outside it (infinities included);
    // 0 for an empty grid, NaN when x or y is NaN.
    double heightAt(double x, double y) const;
};

struct MapLabel {
    double x = 0, y = 0;
    std::string name;  // may hold spaces
    bool operator==(const MapLabel&) const = default;
};

struct ItemCategory {
    std::uint32_t id = 0;
    std::uint32_t subcategory = 0;
    int total = 0;  // what getCategoryTotal answers
    std::string name;
    bool operator==(const ItemCategory&) const = default;
};

struct GameItemData {
    std::uint32_t id = 0;
    ItemTrack track = ItemTrack::Collect;
    std::uint32_t category = 0;  // 0: none; else an ItemCategory with this id and subcategory
    std::uint32_t subcategory = 0;
    double x = 0, y = 0, z = 0;
    int state = 0;     // 0 not yet done; > 0 collected / done (statistic value for int stats)
    char kind = '-';   // the letter the plug-in's game_items.txt gives it, '-' when unlisted
    std::string name;  // that file's marker key or pool name, "-" when unlisted
    bool operator==(const GameItemData&) const = default;
};

// A statistic that is not an item's own (those follow from the item's track).
struct StatData {
    std::uint32_t nameHash = 0;
    std::uint32_t index = 0;
    std::uint64_t owner = 0;
    bool isBool = false;
    int value = 0;
    std::string name;  // readable name, for people; may be empty
    bool operator==(const StatData&) const = default;
};

struct InventoryData {
    int slot = 0;          // character slot 0..2
    std::uint64_t id = 0;  // raw value the inventory natives answer; items match its low 32 bits
    bool operator==(const InventoryData&) const = default;
};

struct OwnedItem {
    std::uint64_t inventory = 0;  // an InventoryData id
    std::uint32_t item = 0;
    int count = 0;
    bool operator==(const OwnedItem&) const = default;
};

// A hash the game accepts (blip style, blip sprite or blip label) with its name or shown text.
struct NamedHash {
    std::uint32_t hash = 0;
    std::string name;
    bool operator==(const NamedHash&) const = default;
};

struct WorldData {
    std::uint32_t build = kDefaultBuild;
    double minX = -4000, minY = -4000, maxX = 4000, maxY = 4000;
    PlayerStart player;
    std::vector<VehicleStart> vehicles;
    HeightGrid heights;
    std::vector<MapLabel> labels;
    std::vector<ItemCategory> categories;
    std::vector<GameItemData> items;
    std::vector<StatData> stats;
    std::vector<InventoryData> inventories;
    std::vector<OwnedItem> owned;
    std::vector<NamedHash> blipStyles;
    std::vector<NamedHash> blipSprites;
    std::vector<NamedHash> blipLabels;
    bool operator==(const WorldData&) const = default;
};

struct WorldParseResult {
    std::optional<WorldData> world;  // empty on error
    int errorLine = 0;               // 1-based line of the first error, 0 when none
    std::string error;               // what is wrong there
};

// Reads a world file. Rejects (with the line number) unknown records, missing or malformed
// fields, a missing header, repeated item ids or inventory slots, items of an unknown
// category, kit states that disagree with the inventories and statistics that repeat an
// item's own key.
WorldParseResult parseWorldData(std::string_view text);

// The file text for `world`, in the canonical order of docs/standin-world.md.
std::string formatWorldData(const WorldData& world);

// The statistic key of an item of track Gang, Completion, Meditation or Robbed; empty for
// Collect and Kit items.
struct ItemStatKey {
    std::uint32_t nameHash = 0;
    std::uint32_t index = 0;
    std::uint64_t owner = 0;
    bool isBool = false;
};
std::optional<ItemStatKey> itemStatKey(const GameItemData& item);

}  // namespace kmap::worlddata
