#include "game/text_hash.h"

namespace kmap {

uint32_t textHash(std::string_view text) {
    uint32_t hash = 0;
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<uint8_t>(byte + ('a' - 'A'));
        }
        hash += byte;
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

}  // namespace kmap
