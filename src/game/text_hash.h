#pragma once
// The 32-bit name hash the game uses for statistic names, blip styles, sprites and probe names.

#include <cstdint>
#include <string_view>

namespace kmap {

// One-at-a-time hash over the bytes of `text`, each byte A-Z lowered to a-z first, so names
// that differ only in ASCII letter case hash alike. Any thread.
uint32_t textHash(std::string_view text);

}  // namespace kmap
