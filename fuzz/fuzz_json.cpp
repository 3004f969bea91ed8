// JSON reader: any bytes parse or fail without a crash, and every string that was read comes
// back unchanged through quoteJsonString.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/json.h"

namespace {

void checkStrings(const kmap::JsonValue& value, int depth) {
    if (depth > kmap::kMaxJsonDepth + 1) {
        std::abort();
    }
    if (value.kind == kmap::JsonKind::String) {
        kmap::JsonValue back;
        if (!kmap::parseJson(kmap::quoteJsonString(value.text), back) || back.text != value.text) {
            std::abort();
        }
    }
    for (const auto& item : value.items) {
        checkStrings(item, depth + 1);
    }
    for (const auto& [key, member] : value.members) {
        if (value.find(key) != &member) {
            std::abort();
        }
        (void)value.getInt(key, 0);
        (void)value.getNumber(key, 0.0);
        (void)value.getString(key, "");
        checkStrings(member, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kmap::JsonValue value;
    if (kmap::parseJson(text, value)) {
        checkStrings(value, 0);
    }
    return 0;
}
