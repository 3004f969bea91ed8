#include "game/line_tokens.h"

#include "data/json.h"

namespace kmap::game_text {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

size_t splitTokens(std::string_view line, std::string_view* tokens, size_t capacity) {
    size_t count = 0;
    size_t i = 0;
    while (count < capacity) {
        while (i < line.size() && isSpace(line[i])) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        size_t start = i;
        while (i < line.size() && !isSpace(line[i])) {
            ++i;
        }
        tokens[count++] = line.substr(start, i - start);
    }
    return count;
}

std::string_view trimEndCrSpace(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.remove_suffix(1);
    }
    return line;
}

std::optional<uint32_t> parseHexDigits(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    for (char c : digits) {
        if (hexDigitValue(c) < 0) {
            return std::nullopt;
        }
    }
    return parseHexPrefix(digits);
}

uint32_t parseHexPrefix(std::string_view digits) {
    uint64_t value = 0;
    for (char c : digits) {
        int digit = hexDigitValue(c);
        if (digit < 0) {
            break;
        }
        value = (value << 4) | static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFull) {
            return 0xFFFFFFFFu;
        }
    }
    return static_cast<uint32_t>(value);
}

}  // namespace kmap::game_text
