#include "png_reader.h"

#include <array>

namespace kmap::testing {
namespace {

std::uint32_t crcOf(std::string_view bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) {
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
    }
    return ~c;
}

std::uint32_t be32(std::string_view s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint32_t(std::uint8_t(s[at + 3]));
}

// Inflate after the well-known canonical-Huffman decoding scheme: codes are counted per
// length and symbols listed in code order.
class Inflater {
public:
    Inflater(std::string_view in, std::vector<std::uint8_t>& out) : in_(in), out_(out) {}

    bool run() {
        int last = 0;
        do {
            last = bits(1);
            const int type = bits(2);
            bool ok = false;
            if (type == 0) {
                ok = stored();
            } else if (type == 1) {
                ok = fixed();
            } else if (type == 2) {
                ok = dynamic();
            }
            if (!ok || overrun_) {
                return false;
            }
        } while (!last);
        return true;
    }
    std::size_t consumed() const { return pos_; }

private:
    struct Huffman {
        std::array<short, 16> count{};
        std::array<short, 320> symbol{};
    };

    int bits(int need) {
        long v = bitBuf_;
        while (bitCount_ < need) {
            if (pos_ >= in_.size()) {
                overrun_ = true;
                return 0;
            }
            v |= long(std::uint8_t(in_[pos_++])) << bitCount_;
            bitCount_ += 8;
        }
        bitBuf_ = int(v >> need);
        bitCount_ -= need;
        return int(v & ((1L << need) - 1));
    }

    bool stored() {
        bitBuf_ = 0;
        bitCount_ = 0;
        if (pos_ + 4 > in_.size()) {
            return false;
        }
        const unsigned len = std::uint8_t(in_[pos_]) | std::uint8_t(in_[pos_ + 1]) << 8;
        const unsigned nlen = std::uint8_t(in_[pos_ + 2]) | std::uint8_t(in_[pos_ + 3]) << 8;
        pos_ += 4;
        if (len != (~nlen & 0xffffu) || pos_ + len > in_.size()) {
            return false;
        }
        out_.insert(out_.end(), in_.begin() + long(pos_), in_.begin() + long(pos_ + len));
        pos_ += len;
        return true;
    }

    static bool build(Huffman& h, const short* lengths, int n) {
        h.count.fill(0);
        for (int s = 0; s < n; ++s) {
            h.count[std::size_t(lengths[s])]++;
        }
        if (h.count[0] == n) {
            return true;
        }
        int left = 1;
        for (int len = 1; len < 16; ++len) {
            left = (left << 1) - h.count[std::size_t(len)];
            if (left < 0) {
                return false;
            }
        }
        std::array<short, 16> offs{};
        for (int len = 1; len < 15; ++len) {
            offs[std::size_t(len + 1)] = short(offs[std::size_t(len)] + h.count[std::size_t(len)]);
        }
        for (int s = 0; s < n; ++s) {
            if (lengths[s] != 0) {
                h.symbol[std::size_t(offs[std::size_t(lengths[s])]++)] = short(s);
            }
        }
        return true;
    }

    int decode(const Huffman& h) {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= bits(1);
            const int count = h.count[std::size_t(len)];
            if (code - count < first) {
                return h.symbol[std::size_t(index + (code - first))];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
            if (overrun_) {
                return -1;
            }
        }
        return -1;
    }

    bool codes(const Huffman& lencode, const Huffman& distcode) {
        static const short lbase[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const short lext[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const short dbase[] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const short dext[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            int symbol = decode(lencode);
            if (symbol < 0) {
                return false;
            }
            if (symbol < 256) {
                out_.push_back(std::uint8_t(symbol));
            } else if (symbol == 256) {
                return true;
            } else {
                symbol -= 257;
                if (symbol >= 29) {
                    return false;
                }
                const int len = lbase[symbol] + bits(lext[symbol]);
                const int ds = decode(distcode);
                if (ds < 0 || ds >= 30) {
                    return false;
                }
                const std::size_t dist = std::size_t(dbase[ds] + bits(dext[ds]));
                if (dist > out_.size()) {
                    return false;
                }
                for (int i = 0; i < len; ++i) {
                    out_.push_back(out_[out_.size() - dist]);
                }
            }
        }
    }

    bool fixed() {
        short lengths[288 + 30];
        int s = 0;
        for (; s < 144; ++s)
            lengths[s] = 8;
        for (; s < 256; ++s)
            lengths[s] = 9;
        for (; s < 280; ++s)
            lengths[s] = 7;
        for (; s < 288; ++s)
            lengths[s] = 8;
        for (int d = 0; d < 30; ++d)
            lengths[288 + d] = 5;
        Huffman lencode, distcode;
        return build(lencode, lengths, 288) && build(distcode, lengths + 288, 30) &&
               codes(lencode, distcode);
    }

    bool dynamic() {
        static const short order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                        11, 4,  12, 3, 13, 2, 14, 1, 15};
        const int nlen = bits(5) + 257;
        const int ndist = bits(5) + 1;
        const int ncode = bits(4) + 4;
        if (nlen > 286 || ndist > 30) {
            return false;
        }
        short lengths[320] = {};
        for (int i = 0; i < ncode; ++i) {
            lengths[order[i]] = short(bits(3));
        }
        Huffman lencode, distcode;
        if (!build(lencode, lengths, 19)) {
            return false;
        }
        int index = 0;
        while (index < nlen + ndist) {
            int symbol = decode(lencode);
            if (symbol < 0) {
                return false;
            }
            if (symbol < 16) {
                lengths[index++] = short(symbol);
                continue;
            }
            short len = 0;
            int repeat = 0;
            if (symbol == 16) {
                if (index == 0) {
                    return false;
                }
                len = lengths[index - 1];
                repeat = 3 + bits(2);
            } else if (symbol == 17) {
                repeat = 3 + bits(3);
            } else {
                repeat = 11 + bits(7);
            }
            if (index + repeat > nlen + ndist) {
                return false;
            }
            while (repeat--) {
                lengths[index++] = len;
            }
        }
        return build(lencode, lengths, nlen) && build(distcode, lengths + nlen, ndist) &&
               codes(lencode, distcode);
    }

    std::string_view in_;
    std::vector<std::uint8_t>& out_;
    std::size_t pos_ = 0;
    int bitBuf_ = 0;
    int bitCount_ = 0;
    bool overrun_ = false;
};

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

}  // namespace

bool readPng(std::string_view file, RgbaImage& out, std::string& error) {
    if (file.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) {
        error = "no PNG signature";
        return false;
    }
    std::size_t pos = 8;
    std::string idat;
    bool sawEnd = false;
    while (!sawEnd) {
        if (pos + 12 > file.size()) {
            error = "truncated chunk";
            return false;
        }
        const std::uint32_t len = be32(file, pos);
        if (pos + 12 + len > file.size()) {
            error = "chunk runs past the end";
            return false;
        }
        const std::string_view typeAndData = file.substr(pos + 4, 4 + len);
        if (crcOf(typeAndData) != be32(file, pos + 8 + len)) {
            error = "bad CRC in chunk " + std::string(typeAndData.substr(0, 4));
            return false;
        }
        const std::string_view type = typeAndData.substr(0, 4);
        const std::string_view data = typeAndData.substr(4);
        if (type == "IHDR") {
            if (len != 13 || data[8] != 8 || data[9] != 6 || data[10] != 0 || data[11] != 0 ||
                data[12] != 0) {
                error = "not an 8-bit RGBA image without interlace";
                return false;
            }
            out.width = int(be32(data, 0));
            out.height = int(be32(data, 4));
        } else if (type == "IDAT") {
            idat += data;
        } else if (type == "IEND") {
            sawEnd = true;
        }
        pos += 12 + len;
    }
    if (out.width <= 0 || out.height <= 0 || idat.size() < 6) {
        error = "no header or no image data";
        return false;
    }
    if ((std::uint8_t(idat[0]) & 0x0f) != 8 ||
        ((std::uint8_t(idat[0]) << 8) | std::uint8_t(idat[1])) % 31 != 0 ||
        (std::uint8_t(idat[1]) & 0x20)) {
        error = "bad zlib header";
        return false;
    }
    std::vector<std::uint8_t> raw;
    Inflater inflater(std::string_view(idat).substr(2), raw);
    if (!inflater.run()) {
        error = "bad deflate data";
        return false;
    }
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521u;
        b = (b + a) % 65521u;
    }
    const std::size_t adlerAt = 2 + inflater.consumed();
    if (adlerAt + 4 > idat.size() || be32(idat, adlerAt) != ((b << 16) | a)) {
        error = "bad Adler-32";
        return false;
    }
    const std::size_t stride = std::size_t(out.width) * 4;
    if (raw.size() != (stride + 1) * std::size_t(out.height)) {
        error = "image data of the wrong size";
        return false;
    }
    out.pixels.assign(stride * std::size_t(out.height), 0);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t filter = raw[(stride + 1) * std::size_t(y)];
        const std::uint8_t* src = &raw[(stride + 1) * std::size_t(y) + 1];
        std::uint8_t* row = &out.pixels[stride * std::size_t(y)];
        const std::uint8_t* up = y > 0 ? row - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            const int left = i >= 4 ? row[i - 4] : 0;
            const int above = up ? up[i] : 0;
            const int corner = (up && i >= 4) ? up[i - 4] : 0;
            int pred = 0;
            switch (filter) {
                case 0:
                    pred = 0;
                    break;
                case 1:
                    pred = left;
                    break;
                case 2:
                    pred = above;
                    break;
                case 3:
                    pred = (left + above) / 2;
                    break;
                case 4:
                    pred = paeth(left, above, corner);
                    break;
                default:
                    error = "unknown row filter";
                    return false;
            }
            row[i] = std::uint8_t(src[i] + pred);
        }
    }
    return true;
}

}  // namespace kmap::testing
