#pragma once

// A small PNG writer for the icon atlases: 8-bit RGBA, no interlace, one IDAT chunk holding a
// zlib stream of one deflate block with the fixed Huffman codes (CRC-32 and Adler-32 as the
// formats define them).
// The same pixels always give the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace kmap::worldgen {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t adler32(const std::uint8_t* data, std::size_t size);

// rgba holds width * height * 4 bytes, rows top to bottom, straight (not premultiplied) alpha.
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace kmap::worldgen
