#include "png.h"

#include <array>
#include <cstddef>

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

// Bits go out least significant first; Huffman codes are sent from their top bit down.
class BitWriter {
public:
    void bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            put((value >> i) & 1u);
        }
    }
    void code(std::uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) {
            put((code >> i) & 1u);
        }
    }
    std::string finish() {
        if (used_ > 0) {
            out_ += char(current_);
        }
        return std::move(out_);
    }

private:
    void put(std::uint32_t bit) {
        current_ |= std::uint8_t(bit << used_);
        if (++used_ == 8) {
            out_ += char(current_);
            current_ = 0;
            used_ = 0;
        }
    }
    std::string out_;
    std::uint8_t current_ = 0;
    int used_ = 0;
};

// The fixed literal/length code of deflate.
void literalCode(BitWriter& w, int symbol) {
    if (symbol < 144) {
        w.code(0x30u + std::uint32_t(symbol), 8);
    } else if (symbol < 256) {
        w.code(0x190u + std::uint32_t(symbol - 144), 9);
    } else if (symbol < 280) {
        w.code(std::uint32_t(symbol - 256), 7);
    } else {
        w.code(0xc0u + std::uint32_t(symbol - 280), 8);
    }
}

constexpr int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                             33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void match(BitWriter& w, int length, int distance) {
    int l = 28;
    while (kLengthBase[l] > length) {
        --l;
    }
    literalCode(w, 257 + l);
    w.bits(std::uint32_t(length - kLengthBase[l]), kLengthExtra[l]);
    int d = 29;
    while (kDistBase[d] > distance) {
        --d;
    }
    w.code(std::uint32_t(d), 5);
    w.bits(std::uint32_t(distance - kDistBase[d]), kDistExtra[d]);
}

// One final block with the fixed codes; greedy matching over a hash of the next three bytes,
// looking back along at most 64 earlier positions with the same hash.
std::string deflateFixed(const std::vector<std::uint8_t>& in) {
    constexpr int kWindow = 32768;
    constexpr int kHashSize = 1 << 15;
    constexpr int kChain = 64;
    std::vector<int> head(kHashSize, -1);
    std::vector<int> previous(in.size(), -1);
    auto hashAt = [&](std::size_t i) {
        return int(((std::uint32_t(in[i]) << 10) ^ (std::uint32_t(in[i + 1]) << 5) ^ in[i + 2]) &
                   (kHashSize - 1));
    };
    auto insert = [&](std::size_t i) {
        if (i + 2 < in.size()) {
            const int h = hashAt(i);
            previous[i] = head[std::size_t(h)];
            head[std::size_t(h)] = int(i);
        }
    };
    BitWriter w;
    w.bits(1, 1);  // final block
    w.bits(1, 2);  // fixed Huffman codes
    std::size_t i = 0;
    while (i < in.size()) {
        int bestLength = 0;
        int bestDistance = 0;
        if (i + 2 < in.size()) {
            int candidate = head[std::size_t(hashAt(i))];
            for (int steps = 0; candidate >= 0 && steps < kChain; ++steps) {
                const std::size_t c = std::size_t(candidate);
                if (i - c > std::size_t(kWindow)) {
                    break;
                }
                int length = 0;
                while (length < 258 && i + std::size_t(length) < in.size() &&
                       in[c + std::size_t(length)] == in[i + std::size_t(length)]) {
                    ++length;
                }
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = int(i - c);
                }
                candidate = previous[c];
            }
        }
        if (bestLength >= 3) {
            match(w, bestLength, bestDistance);
            for (int k = 0; k < bestLength; ++k) {
                insert(i + std::size_t(k));
            }
            i += std::size_t(bestLength);
        } else {
            literalCode(w, in[i]);
            insert(i);
            ++i;
        }
    }
    literalCode(w, 256);
    return w.finish();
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
    z += char(0x01);  // no preset dictionary; 0x7801 is a multiple of 31
    z += deflateFixed(raw);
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
