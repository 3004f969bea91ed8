#include "png.h"

#include <array>

namespace kmap::worldgen {
namespace {

const std::array<std::uint32_t, 256>& crcTable() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void put32(std::string& out, std::uint32_t v) {
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, std::uint32_t(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    put32(out, crc32(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
}

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    const auto& table = crcTable();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
    }
    return ~crc;
}

std::uint32_t adler32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    // Filter type 0 on every row.
    std::vector<std::uint8_t> raw;
    const std::size_t stride = std::size_t(width) * 4;
    raw.reserve((stride + 1) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + std::ptrdiff_t(stride * y),
                   rgba.begin() + std::ptrdiff_t(stride * (y + 1)));
    }
    std::string z;
    z += char(0x78);  // deflate, 32 KiB window
    z += char(0x01);  // no preset dictionary, fastest; 0x7801 is a multiple of 31
    std::size_t pos = 0;
    do {
        const std::size_t len = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + len == raw.size();
        z += char(last ? 1 : 0);
        z += char(len & 0xff);
        z += char(len >> 8);
        z += char(~len & 0xff);
        z += char((~len >> 8) & 0xff);
        z.append(reinterpret_cast<const char*>(raw.data() + pos), len);
        pos += len;
    } while (pos < raw.size());
    put32(z, adler32(raw.data(), raw.size()));

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, std::uint32_t(width));
    put32(ihdr, std::uint32_t(height));
    ihdr += char(8);  // bit depth
    ihdr += char(6);  // RGBA
    ihdr += char(0);  // deflate
    ihdr += char(0);  // adaptive filtering
    ihdr += char(0);  // no interlace
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", "");
    return out;
}

}  // namespace kmap::worldgen
