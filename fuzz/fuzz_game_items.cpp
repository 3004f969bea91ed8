// game_items.txt reader: any bytes give a consistent catalog and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/game_item_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kmap::GameItemCatalog catalog;
    bool any = catalog.parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (any != !catalog.items().empty()) {
        std::abort();
    }
    for (const auto& item : catalog.items()) {
        const kmap::GameItem* found = catalog.find(item.id);
        if (found == nullptr || found->id != item.id || item.name.empty()) {
            std::abort();
        }
        (void)catalog.countPool(item.name);
        (void)catalog.positionPool(item.name);
        (void)catalog.poolItemCount(item.name);
    }
    return 0;
}
