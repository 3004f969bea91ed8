#include "natives.h"

#include <charconv>

namespace kmap::standin {

int nativeIndex(std::uint64_t hash) {
    for (int i = 0; i < kNativeCount; ++i) {
        if (kNatives[i].hash == hash) {
            return i;
        }
    }
    return -1;
}

int nativeIndexByName(std::string_view nameOrHash) {
    if (nameOrHash.size() > 2 && nameOrHash[0] == '0' &&
        (nameOrHash[1] == 'x' || nameOrHash[1] == 'X')) {
        std::uint64_t hash = 0;
        const char* first = nameOrHash.data() + 2;
        const char* last = nameOrHash.data() + nameOrHash.size();
        auto [end, ec] = std::from_chars(first, last, hash, 16);
        if (ec != std::errc() || end != last) {
            return -1;
        }
        return nativeIndex(hash);
    }
    for (int i = 0; i < kNativeCount; ++i) {
        if (kNatives[i].name == nameOrHash) {
            return i;
        }
    }
    return -1;
}

std::optional<NativeMode> parseNativeMode(std::string_view text) {
    if (text == "normal") {
        return NativeMode::Normal;
    }
    if (text == "missing") {
        return NativeMode::Missing;
    }
    if (text == "failing") {
        return NativeMode::Failing;
    }
    if (text == "slow") {
        return NativeMode::Slow;
    }
    return std::nullopt;
}

std::string_view nativeModeName(NativeMode mode) {
    switch (mode) {
        case NativeMode::Normal:
            return "normal";
        case NativeMode::Missing:
            return "missing";
        case NativeMode::Failing:
            return "failing";
        case NativeMode::Slow:
            return "slow";
    }
    return "normal";
}

}  // namespace kmap::standin
