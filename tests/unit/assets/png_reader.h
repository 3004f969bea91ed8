#pragma once

// A small, independent PNG reader for checking the shipped atlases: 8-bit RGBA, no interlace,
// every chunk's CRC, the zlib header and Adler-32, all deflate block types and all five row
// filters. Returns false on anything else or on any inconsistency.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kmap::testing {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4
    const std::uint8_t* at(int x, int y) const { return &pixels[(std::size_t(y) * width + x) * 4]; }
};

bool readPng(std::string_view file, RgbaImage& out, std::string& error);

}  // namespace kmap::testing
