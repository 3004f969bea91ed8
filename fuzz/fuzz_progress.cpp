// progress.json reader: any bytes either fail and leave the set alone, or give a set that the
// writer writes and the reader reads back unchanged. Bytes that hold a list (what a backup must
// hold to be restored) always parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/progress_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kmap::ProgressStore store;
    store.collected = {"sentinel"};
    const bool parsed = store.parse(text);
    if (kmap::ProgressStore::holdsList(text) && !parsed) {
        std::abort();
    }
    if (!parsed) {
        if (store.collected != kmap::KeySet{"sentinel"}) {
            std::abort();
        }
        return 0;
    }
    kmap::ProgressStore back;
    if (!back.parse(store.serialize()) || back.collected != store.collected) {
        std::abort();
    }
    return 0;
}
