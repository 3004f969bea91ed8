#pragma once

// The category icons of the atlases: a coloured badge (its outline shape tells the group)
// with a two-letter code in white, drawn anti-aliased into 32 x 32 cells.

#include <cstdint>
#include <string>
#include <vector>

namespace kmap::worldgen {

inline constexpr int kIconSize = 32;
inline constexpr int kAtlasColumns = 8;

enum class IconShape { Circle, RoundedSquare, Capsule, Hexagon, Shield, Octagon, Square };

struct IconSpec {
    IconShape shape = IconShape::Circle;
    std::uint32_t color = 0x38e8ff;  // 0xRRGGBB
    std::string code;                // two characters A-Z
};

struct Atlas {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
};

// Icon i sits at (i % kAtlasColumns * kIconSize, i / kAtlasColumns * kIconSize).
Atlas drawAtlas(const std::vector<IconSpec>& icons);

std::uint32_t parseHexColor(const char* text);  // "#RRGGBB"

}  // namespace kmap::worldgen
