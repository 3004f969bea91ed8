#pragma once

// The game's script functions as the stand-in world answers them: the 31 hashes the plug-in
// uses, their names, and a per-native switch that makes a native missing, failing or slow.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kmap::standin {

enum class NativeMode : std::uint8_t {
    Normal,   // answered from the world
    Missing,  // nativeExists says no; a call anyway gets no result (null)
    Failing,  // exists, but every call answers the zero result and changes nothing
    Slow,     // answered normally after sleeping the native's delay
};

struct NativeInfo {
    std::uint64_t hash;
    std::string_view name;  // the plug-in's name for it (getItemCollected, addBlip, ...)
    int argumentWords;      // words the native reads; fewer pushed words give the zero result
};

// The 31 natives, in the plug-in's table order.
inline constexpr NativeInfo kNatives[] = {
    {0x6471f11ff69d8a77ull, "getPlayerCharacter", 0},
    {0xd1f0e9882bd42914ull, "entityExists", 2},
    {0x6c660bb25792a0f9ull, "getEntityPosition", 3},
    {0x91d0aaf83dcf226aull, "getEntityHeading", 2},
    {0xa7d6a859fdad2d4aull, "getRotationVector", 1},
    {0x5acc207e04945aefull, "getEntityValue", 2},
    {0x124601077d955a79ull, "isInVehicle", 2},
    {0x20d007b80ab8d37full, "querySuppression", 0},
    {0xe5d157829f6b52feull, "getVehicleOf", 3},
    {0x294e68ab82610485ull, "setEntityFrozen", 3},
    {0x9d5fcc36f5c8df0eull, "requestAreaLoad", 2},
    {0x53e25c7adc65ccaeull, "setEntityPosition", 8},
    {0x9ce61954d5d63565ull, "probeGroundHeight", 4},
    {0xad4630a3414e9ff6ull, "isAreaReady", 2},
    {0xb2c37e9607c2c225ull, "getItemCollected", 1},
    {0xe5a161098da2ad0dull, "getItemCategory", 1},
    {0x99a897b09fad4b21ull, "getItemSubcategory", 1},
    {0x2ff01ea5ab9e37deull, "getCategoryFound", 2},
    {0x9d152bcb9d354824ull, "getCategoryTotal", 2},
    {0x2bb9115365fc0dd5ull, "getItemTurnedIn", 1},
    {0xe368bc003b701e68ull, "isStatValid", 1},
    {0x518c0b70ee4a192dull, "readStatBool", 2},
    {0x37fd10c1898043d5ull, "readStatInt", 2},
    {0x5c09919cec2dcb5dull, "getCharacterInventory", 2},
    {0x1d700ea3d8997483ull, "getInventoryBySlot", 1},
    {0x368842118780fa2ull, "getInventoryCount", 3},
    {0x9692ffdaab262acull, "addBlip", 3},
    {0xbf7f4c4e327d05e8ull, "blipExists", 1},
    {0xb8555ab50d3c3625ull, "removeBlip", 1},
    {0xf812ada38b08b2cdull, "setBlipSprite", 3},
    {0xddbb343e2839e45eull, "setBlipLabel", 2},
};
inline constexpr int kNativeCount = static_cast<int>(sizeof(kNatives) / sizeof(kNatives[0]));

// Index into kNatives, or -1 for a hash the world does not know.
int nativeIndex(std::uint64_t hash);
// Index by name (case-sensitive) or by "0x..." hexadecimal hash; -1 when unknown.
int nativeIndexByName(std::string_view nameOrHash);

std::optional<NativeMode> parseNativeMode(std::string_view text);
std::string_view nativeModeName(NativeMode mode);

}  // namespace kmap::standin
