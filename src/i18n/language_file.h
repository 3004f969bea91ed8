#pragma once
// Reading a language file: UTF-8 "key = value" lines that translate built-in texts. Portable;
// any thread may call.
//
// Format: a leading byte-order mark is dropped; lines split at LF; each line, key and value are
// trimmed of spaces and tabs in front and spaces, tabs and CRs behind; empty lines and lines
// starting with '#' are skipped; a value in double quotes keeps its inner spaces (and may be
// empty); an empty unquoted value is skipped except for '@' keys; "\n" in a value is a line
// break and "\\" a backslash. "@name" is the language's display name, "@locale" its locale
// name (the code when not given). A later line for the same key replaces an earlier one.
// Every line that gives no text is noted with its number and why, so the plug-in can tell a
// player what it did not take from the file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kmap {

// A line of a language file that gives no text: its number (from 1) and why, in English.
struct LanguageRejection {
    int line = 0;
    std::string reason;
};

struct LanguageFile {
    std::string code;  // from the file name
    std::u16string name;
    std::u16string locale;
    std::unordered_map<std::string, std::u16string> entries;
    std::unordered_map<std::string, int> entryLines;  // the line each entry came from
    // In line order: a line without '=', without a key, with nothing after '=' (its key is
    // not '@'), and a line whose key a later line gives again.
    std::vector<LanguageRejection> rejections;
};

// Orders rejections by line; those of one line keep their order.
void sortByLine(std::vector<LanguageRejection>& rejections);

// The lines of a language file's text. Invalid UTF-8 becomes U+FFFD.
LanguageFile parseLanguageFile(std::string_view text, std::string_view code);

// Reads and parses the file; nothing when it cannot be read.
std::optional<LanguageFile> readLanguageFile(const std::filesystem::path& path,
                                             std::string_view code);

// "\n" becomes a line feed and "\\" one backslash; any other backslash stays as it is.
std::u16string unescapeText(std::u16string_view text);

// The printf placeholders of a text in order ("%d", "%ls", "%.0f", a lone trailing "%"); "%%"
// is none. Each character is reduced to its low 8 bits.
std::vector<std::string> extractPlaceholders(std::u16string_view text);

}  // namespace kmap
