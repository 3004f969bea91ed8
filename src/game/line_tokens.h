#pragma once
// Small helpers shared by the readers of the plain-text game files (game_items.txt,
// learned_items.txt, probe_names.txt, stat_probe.txt), which split them into lines with
// forEachTextLine (platform/text_lines.h). They work on views of the caller's text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kmap::game_text {

// The C locale's white space: space, \t, \n, \v, \f, \r.
bool isSpace(char c);

// Up to `capacity` white-space-separated tokens of `line` into `tokens`; returns how many were
// found (never more than `capacity`; further tokens are not looked at).
size_t splitTokens(std::string_view line, std::string_view* tokens, size_t capacity);

// `line` without trailing '\r' and ' ' characters.
std::string_view trimEndCrSpace(std::string_view line);

// The value of `digits` when it is not empty and every character is a hexadecimal digit; a value
// beyond 32 bits saturates at 0xFFFFFFFF (as strtoul does with a 32-bit unsigned long).
std::optional<uint32_t> parseHexDigits(std::string_view digits);

// strtoul-style prefix read: the hexadecimal digits at the start of `digits` (none gives 0),
// saturating at 0xFFFFFFFF.
uint32_t parseHexPrefix(std::string_view digits);

}  // namespace kmap::game_text

namespace kmap {

// A count for the log as "%llu": the build's printf format check does not know %zu everywhere.
inline unsigned long long logCount(size_t n) {
    return n;
}

}  // namespace kmap
