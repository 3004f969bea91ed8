#pragma once
// The interface texts by key: the built-in English texts, replaced key by key by a language
// file's translations whose placeholders match the English ones. A language file can never add
// keys, and a missing or broken translation falls back to English for that key alone.
//
// Threads: the first load runs at start-up before the overlay thread exists; afterwards only
// the overlay thread loads and translates.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "i18n/builtin_texts.h"
#include "i18n/language_file.h"

namespace kmap {

class StringTable {
public:
    // Rebuilds the table from the built-in texts and, when `code` is a valid language code
    // with a file code + ".txt" in the folder, that file. Every text handed out before is
    // invalid afterwards.
    void load(const std::filesystem::path& languageFolder, std::string_view code,
              const BuiltinText* builtins, size_t count);
    void load(const std::filesystem::path& languageFolder, std::string_view code) {
        load(languageFolder, code, builtinEnglish, kBuiltinEnglishCount);
    }

    // The text of the key; for a key without text the key itself, the same stored text on
    // every call. Valid until the next load.
    const std::u16string& translate(std::string_view key) const;

    // The label of the language button: the text of "language.short" when a language file is
    // loaded, otherwise the code in upper case.
    std::u16string shortName() const;

    std::string code;       // as requested
    std::u16string name;    // the file's "@name", or "[" + code + "]"
    std::u16string locale;  // the file's locale; empty when no file is loaded
    bool loaded = false;
    // Of the loaded file: how many built-in texts it translated, and every line it gave no
    // text with (the file's own rejections, a key that is no built-in key, a text whose
    // placeholders differ from the English ones), in line order. Empty without a file.
    size_t translatedCount = 0;
    std::vector<LanguageRejection> rejections;

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    // The current text of every built-in key.
    std::unordered_map<std::string, std::u16string, KeyHash, std::equal_to<>> texts;
    // Texts handed out for keys that have none (the key itself), kept so they stay valid.
    mutable std::map<std::string, std::u16string, std::less<>> missing;
};

}  // namespace kmap
