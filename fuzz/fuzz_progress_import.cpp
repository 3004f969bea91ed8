// The import reader (a file a player dropped into import/): any bytes either are refused with a
// reason and no keys, or give at most the bound of keys, every one of the form of a marker key.
// A key list made of those keys reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/progress_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kmap::ImportedKeys read = kmap::parseImportText(text);
    if (!read.ok) {
        if (read.reason.empty() || !read.keys.empty()) {
            std::abort();
        }
        return 0;
    }
    if (read.keys.size() > kmap::kMaxImportKeys) {
        std::abort();
    }
    std::string lines;
    for (const std::string& key : read.keys) {
        if (!kmap::isMarkerKey(key)) {
            std::abort();
        }
        lines += key + "\n";
    }
    if (read.keys.empty()) {
        return 0;
    }
    const kmap::ImportedKeys back = kmap::parseImportText(lines);
    if (!back.ok || back.keys != read.keys) {
        std::abort();
    }
    return 0;
}
