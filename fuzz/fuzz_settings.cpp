// Settings reader: any bytes give values within their ranges, and what save writes reads back
// to the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/settings.h"
#include "data/settings_keys.h"

namespace {

// Whether the key's value lies in its range, or is one its names stand for.
bool inRange(const kmap::SettingKey& key, const kmap::Settings& settings) {
    using kmap::SettingType;
    switch (key.type) {
        case SettingType::Integer:
            return settings.*key.integer >= key.lo && settings.*key.integer <= key.hi;
        case SettingType::Float:
            // The range is applied in the float's own precision.
            return settings.*key.single >= static_cast<float>(key.lo) &&
                   settings.*key.single <= static_cast<float>(key.hi);
        case SettingType::Real:
            return !key.hasRange || (settings.*key.real >= key.lo && settings.*key.real <= key.hi);
        case SettingType::Choice: {
            const int32_t value = key.source != nullptr ? static_cast<int32_t>(settings.*key.source)
                                                        : settings.*key.integer;
            for (const kmap::SettingName& name : key.names) {
                if (name.value == value) {
                    return true;
                }
            }
            return false;
        }
        default:
            return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kmap::Settings settings;
    settings.parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const kmap::SettingKey& key : kmap::settingKeys()) {
        if (!inRange(key, settings)) {
            std::abort();
        }
    }
    // Writing is a fixed point after one round: values that the text form rounds (floats to
    // six digits, offsets to two decimals) settle after the first save.
    const std::string first = settings.serialize();
    kmap::Settings again;
    again.parse(first);
    const std::string second = again.serialize();
    kmap::Settings third;
    third.parse(second);
    if (third.serialize() != second) {
        std::abort();
    }
    return 0;
}
