#include "data/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace kmap {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Four hexadecimal digits at `at` (the caller checked that they exist), or -1.
int32_t readHex4(std::string_view text, size_t at) {
    int32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        const int digit = hexDigitValue(text[at + i]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

// The C library's conversion on a terminated copy of the bytes it could possibly consume. Used
// for the forms the fast path leaves out: hexadecimal, inf and nan, and results out of range.
bool convertWithStrtod(std::string_view text, size_t& cursor, double& value) {
    size_t end = cursor;
    while (end < text.size()) {
        const char c = text[end];
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && c != '.' && c != '+' && c != '-' && c != '_' && c != '(' && c != ')') {
            break;
        }
        ++end;
    }
    const std::string copy(text.substr(cursor, end - cursor));
    char* stop = nullptr;
    value = std::strtod(copy.c_str(), &stop);
    const size_t consumed = static_cast<size_t>(stop - copy.c_str());
    if (consumed == 0) {
        return false;
    }
    cursor += consumed;
    return true;
}

// Reads a number the way the C library's string-to-double conversion does in the "C" locale.
// Plain decimal forms, nearly every number of a data file, go through std::from_chars (the
// same correctly rounded result, without a copy); everything else through strtod itself.
bool parseNumber(std::string_view text, size_t& cursor, double& value) {
    size_t p = cursor;
    if (text[p] == '-') {
        ++p;
    }
    const size_t integerStart = p;
    while (p < text.size() && isDigit(text[p])) {
        ++p;
    }
    const size_t integerDigits = p - integerStart;
    if (p < text.size()) {
        const char next = text[p];
        const bool special =
            integerDigits == 0 && (next == 'i' || next == 'I' || next == 'n' || next == 'N');
        const bool hex =
            integerDigits == 1 && text[integerStart] == '0' && (next == 'x' || next == 'X');
        if (special || hex) {
            return convertWithStrtod(text, cursor, value);
        }
    }
    size_t fractionDigits = 0;
    if (p < text.size() && text[p] == '.') {
        ++p;
        while (p < text.size() && isDigit(text[p])) {
            ++p;
            ++fractionDigits;
        }
    }
    if (integerDigits + fractionDigits == 0) {
        return false;
    }
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        size_t q = p + 1;
        if (q < text.size() && (text[q] == '+' || text[q] == '-')) {
            ++q;
        }
        if (q < text.size() && isDigit(text[q])) {
            while (q < text.size() && isDigit(text[q])) {
                ++q;
            }
            p = q;
        }
    }
    const char* first = text.data() + cursor;
    const char* last = text.data() + p;
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr != last) {
        return convertWithStrtod(text, cursor, value);
    }
    cursor = p;
    return true;
}

bool matchLiteral(std::string_view text, size_t& cursor, std::string_view literal) {
    if (text.substr(cursor, literal.size()) != literal) {
        return false;
    }
    cursor += literal.size();
    return true;
}

bool parseInto(std::string_view text, size_t& cursor, JsonValue& out, int depth);

bool parseObject(std::string_view text, size_t& cursor, JsonValue& out, int depth) {
    out.kind = JsonKind::Object;
    return forEachJsonMember(text, cursor, [&](std::string& key, size_t& at) {
        auto [slot, inserted] = out.members.try_emplace(std::move(key));
        if (!inserted) {
            slot->second = JsonValue{};
        }
        return parseInto(text, at, slot->second, depth + 1);
    });
}

bool parseArray(std::string_view text, size_t& cursor, JsonValue& out, int depth) {
    out.kind = JsonKind::Array;
    return forEachJsonElement(text, cursor, [&](size_t& at) {
        return parseInto(text, at, out.items.emplace_back(), depth + 1);
    });
}

// Fills a fresh node. `depth` counts the containers around the value.
bool parseInto(std::string_view text, size_t& cursor, JsonValue& out, int depth) {
    skipWhitespace(text, cursor);
    if (cursor >= text.size()) {
        return false;
    }
    const char c = text[cursor];
    if (c == '"') {
        out.kind = JsonKind::String;
        return parseString(text, cursor, out.text);
    }
    if (c == '{' || c == '[') {
        if (depth >= kMaxJsonDepth) {
            return false;
        }
        return c == '{' ? parseObject(text, cursor, out, depth)
                        : parseArray(text, cursor, out, depth);
    }
    if (c == '-' || isDigit(c)) {
        if (!parseNumber(text, cursor, out.number)) {
            return false;
        }
        out.kind = JsonKind::Number;
        return true;
    }
    // Only bytes that can start a literal are compared with one.
    if (c == 't' && matchLiteral(text, cursor, "true")) {
        out.kind = JsonKind::Bool;
        out.boolean = 1;
        return true;
    }
    if (c == 'f' && matchLiteral(text, cursor, "false")) {
        out.kind = JsonKind::Bool;
        out.boolean = 0;
        return true;
    }
    if (c == 'n' && matchLiteral(text, cursor, "null")) {
        out.kind = JsonKind::Null;
        return true;
    }
    return false;
}

}  // namespace

JsonListStep stepAfterJsonElement(std::string_view text, size_t& cursor, char close) {
    skipWhitespace(text, cursor);
    if (cursor >= text.size()) {
        return JsonListStep::Failed;
    }
    if (text[cursor] == ',') {
        ++cursor;
        return cursor < text.size() ? JsonListStep::Next : JsonListStep::Failed;
    }
    if (text[cursor] == close) {
        ++cursor;
        return JsonListStep::Closed;
    }
    return JsonListStep::Failed;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void skipWhitespace(std::string_view text, size_t& cursor) {
    while (cursor < text.size()) {
        const char c = text[cursor];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return;
        }
        ++cursor;
    }
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0xFFFF) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool parseString(std::string_view text, size_t& cursor, std::string& out) {
    if (cursor >= text.size() || text[cursor] != '"') {
        return false;
    }
    ++cursor;
    out.clear();
    // The next quote at or after the cursor. It is searched for again only once an escape has
    // consumed it, so each byte is scanned a bounded number of times and the cost stays linear
    // in the string's length however many escapes it holds. (0 lies before the cursor: not yet
    // searched.)
    size_t quote = 0;
    while (cursor < text.size()) {
        // Copy the run up to the next quote or backslash in one piece.
        // The quote is found first, so that the search for a backslash never runs past it.
        if (quote < cursor) {
            quote = text.find('"', cursor);
            if (quote == std::string_view::npos) {
                quote = text.size();
            }
        }
        size_t runEnd = quote;
        if (const void* backslash = std::memchr(text.data() + cursor, '\\', runEnd - cursor)) {
            runEnd = static_cast<size_t>(static_cast<const char*>(backslash) - text.data());
        }
        out.append(text.data() + cursor, runEnd - cursor);
        cursor = runEnd;
        if (cursor >= text.size()) {
            break;
        }
        if (text[cursor] == '"') {
            ++cursor;
            return true;
        }
        // A backslash.
        ++cursor;
        if (cursor >= text.size()) {
            return false;
        }
        const char letter = text[cursor++];
        switch (letter) {
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                if (text.size() - cursor < 4) {
                    return false;
                }
                const int32_t unit = readHex4(text, cursor);
                if (unit < 0) {
                    return false;
                }
                cursor += 4;
                if (unit >= 0xD800 && unit <= 0xDBFF && text.size() - cursor >= 6 &&
                    text[cursor] == '\\' && text[cursor + 1] == 'u') {
                    const int32_t low = readHex4(text, cursor + 2);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        appendUtf8(out, 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                                            (static_cast<uint32_t>(low) - 0xDC00));
                        cursor += 6;
                        break;
                    }
                }
                appendUtf8(out, static_cast<uint32_t>(unit));
                break;
            }
            default:
                // '"', '\\', '/' and every unknown letter stand for themselves.
                out.push_back(letter);
                break;
        }
    }
    return false;
}

bool parseValue(std::string_view text, size_t& cursor, JsonValue& out) {
    out = JsonValue{};
    return parseInto(text, cursor, out, 0);
}

bool parseJson(std::string_view text, JsonValue& out) {
    size_t cursor = 0;
    if (text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        cursor = 3;
    }
    return parseValue(text, cursor, out);
}

std::string quoteJsonString(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case 0x08:
                out += "\\b";
                break;
            case 0x09:
                out += "\\t";
                break;
            case 0x0A:
                out += "\\n";
                break;
            case 0x0C:
                out += "\\f";
                break;
            case 0x0D:
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (c < 0x20) {
                    static constexpr char kHex[] = "0123456789abcdef";
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0x0F]);
                } else {
                    out.push_back(ch);
                }
                break;
        }
    }
    out.push_back('"');
    return out;
}

const JsonValue* JsonValue::find(std::string_view key) const {
    if (kind != JsonKind::Object) {
        return nullptr;
    }
    const auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

int64_t JsonValue::getInt(std::string_view key, int64_t def) const {
    const JsonValue* member = find(key);
    if (member == nullptr || member->kind != JsonKind::Number) {
        return def;
    }
    const double n = member->number;
    if (std::isnan(n)) {
        return def;
    }
    // 2^63 is exact in a double; every double below it and at or above -2^63 converts.
    if (n >= 9223372036854775808.0) {
        return std::numeric_limits<int64_t>::max();
    }
    if (n < -9223372036854775808.0) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(n);
}

double JsonValue::getNumber(std::string_view key, double def) const {
    const JsonValue* member = find(key);
    return member != nullptr && member->kind == JsonKind::Number ? member->number : def;
}

std::string JsonValue::getString(std::string_view key, std::string_view def) const {
    const JsonValue* member = find(key);
    return member != nullptr && member->kind == JsonKind::String ? member->text : std::string(def);
}

}  // namespace kmap
