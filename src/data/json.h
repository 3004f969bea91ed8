#pragma once
// The small JSON layer of the data files: a document node, a reader for a whole file's text,
// typed member accessors and the quoting of a string for writing. Text is UTF-8 bytes
// throughout and is never validated. The reader is lenient where the data files need it: the
// C library's number syntax, unknown escapes read as the escaped letter, trailing text after
// the first value ignored. Nothing here throws except the standard containers when memory
// runs out. Any thread may call; a node is not shared between threads while being filled.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kmap {

enum class JsonKind : int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

// Arrays and objects nested deeper than this fail the parse instead of exhausting the stack.
// The data files need six levels.
inline constexpr int kMaxJsonDepth = 256;

// One node of a parsed document. Every node carries all six slots; only the one that matches
// `kind` is meaningful. A fresh node is a Null with every slot empty.
struct JsonValue {
    JsonKind kind = JsonKind::Null;
    uint8_t boolean = 0;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    // Ordered by byte-wise key comparison; each key once, the last duplicate of a document wins.
    std::map<std::string, JsonValue, std::less<>> members;

    // The member's node, or nullptr when this node is not an Object or has no such key.
    const JsonValue* find(std::string_view key) const;
    // The member's number truncated toward zero when it exists and is a Number, else `def`.
    // Numbers beyond the 64-bit range saturate to its ends; NaN gives `def`.
    int64_t getInt(std::string_view key, int64_t def) const;
    // The member's number when it exists and is a Number, else `def`.
    double getNumber(std::string_view key, double def) const;
    // A copy of the member's text when it exists and is a String, else a copy of `def`.
    std::string getString(std::string_view key, std::string_view def) const;
};

// Reads one value from the whole text (a leading UTF-8 byte-order mark is skipped). Whatever
// follows the first complete value is ignored. On failure `out` may be partly filled.
[[nodiscard]] bool parseJson(std::string_view text, JsonValue& out);

// Reads one value starting at `cursor` (leading whitespace skipped) and advances the cursor
// past it.
[[nodiscard]] bool parseValue(std::string_view text, size_t& cursor, JsonValue& out);

// Reads a quoted string whose opening quote is at `cursor` into `out` (unescaped, UTF-8) and
// advances the cursor past the closing quote.
[[nodiscard]] bool parseString(std::string_view text, size_t& cursor, std::string& out);

// Advances past space, tab, CR and LF (and nothing else).
void skipWhitespace(std::string_view text, size_t& cursor);

// Value of one hexadecimal digit (either case), or -1 for any other character.
int hexDigitValue(char c);

// Appends the UTF-8 form of a code point; nothing above U+10FFFF. Surrogate values take the
// three-byte form.
void appendUtf8(std::string& out, uint32_t codePoint);

// The JSON string literal for `s`: quotes around it, control bytes, quote and backslash
// escaped, every other byte (UTF-8 sequences included) unchanged.
std::string quoteJsonString(std::string_view s);

// After an element of an array or object: a comma with more text after it asks for the next
// element, the closing byte `close` ends the container (the cursor then stands after it),
// anything else fails.
enum class JsonListStep { Next, Closed, Failed };
JsonListStep stepAfterJsonElement(std::string_view text, size_t& cursor, char close);

// Walks the array whose '[' is at `cursor`: `element(cursor)` is called with the cursor on each
// element and must read it, returning false to fail the walk. True once the closing ']' has
// been read. Readers that build something of their own per element use this, so that they
// accept exactly the arrays the document reader accepts.
template <typename Element>
bool forEachJsonElement(std::string_view text, size_t& cursor, Element&& element) {
    ++cursor;
    skipWhitespace(text, cursor);
    if (cursor >= text.size()) {
        return false;
    }
    if (text[cursor] == ']') {
        ++cursor;
        return true;
    }
    for (;;) {
        if (!element(cursor)) {
            return false;
        }
        const JsonListStep step = stepAfterJsonElement(text, cursor, ']');
        if (step != JsonListStep::Next) {
            return step == JsonListStep::Closed;
        }
    }
}

// Walks the object whose '{' is at `cursor`: `member(key, cursor)` is called with the member's
// key (which it may move from) and the cursor after its ':', and must read the value, returning
// false to fail the walk. True once the closing '}' has been read.
template <typename Member>
bool forEachJsonMember(std::string_view text, size_t& cursor, Member&& member) {
    ++cursor;
    skipWhitespace(text, cursor);
    if (cursor >= text.size()) {
        return false;
    }
    if (text[cursor] == '}') {
        ++cursor;
        return true;
    }
    std::string key;
    for (;;) {
        skipWhitespace(text, cursor);
        if (!parseString(text, cursor, key)) {
            return false;
        }
        skipWhitespace(text, cursor);
        if (cursor >= text.size() || text[cursor] != ':') {
            return false;
        }
        ++cursor;
        if (!member(key, cursor)) {
            return false;
        }
        const JsonListStep step = stepAfterJsonElement(text, cursor, '}');
        if (step != JsonListStep::Next) {
            return step == JsonListStep::Closed;
        }
    }
}

}  // namespace kmap
