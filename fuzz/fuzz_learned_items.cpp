// learned_items.txt reader: any bytes give pairs with non-empty keys and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "overlay/learned_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kmap::LearnedItems learned;
    learned.parse(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t before = learned.size();
    if (learned.find(0x12345678) == nullptr) {
        if (!learned.learn(0x12345678, "gs:1") || learned.size() != before + 1) {
            std::abort();
        }
    }
    if (learned.learn(0x12345678, "gs:2")) {
        std::abort();
    }
    return 0;
}
