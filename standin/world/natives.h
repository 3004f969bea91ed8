#pragma once

// The game's script functions as the stand-in world answers them: the plug-in's natives
// (core/natives.h, by NativeId), the argument words the game reads for each, and a per-native
// switch that makes a native missing, failing or slow.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/natives.h"

namespace kmap::standin {

using kmap::NativeId;

enum class NativeMode : std::uint8_t {
    Normal,   // answered from the world
    Missing,  // nativeExists says no; a call anyway gets no result (null)
    Failing,  // exists, but every call answers the zero result and changes nothing
    Slow,     // answered normally after sleeping the native's delay
};

inline constexpr std::size_t kNativeCount = kmap::native::all.size();

// Words the game reads for the native; a call with fewer pushed words gets the zero result.
int argumentWords(NativeId id);

// The native of a hash the world knows; none for any other hash.
std::optional<NativeId> nativeByHash(std::uint64_t hash);
// By the plug-in's name (case-sensitive) or by "0x..." hexadecimal hash.
std::optional<NativeId> nativeByName(std::string_view nameOrHash);
// The same as a number for the scenario's text commands: the NativeId's value, -1 when unknown.
int nativeIndexByName(std::string_view nameOrHash);

std::optional<NativeMode> parseNativeMode(std::string_view text);
std::string_view nativeModeName(NativeMode mode);

}  // namespace kmap::standin
