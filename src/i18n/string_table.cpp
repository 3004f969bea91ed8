#include "i18n/string_table.h"

#include <optional>

#include "i18n/language.h"
#include "i18n/language_file.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kmap {

void StringTable::load(const std::filesystem::path& languageFolder, std::string_view requested,
                       const BuiltinText* builtins, size_t count) {
    code = std::string(requested);
    texts.clear();
    missing.clear();
    for (size_t i = 0; i < count; ++i) {
        texts.insert_or_assign(builtins[i].key, builtins[i].text);
    }

    // The code comes from the settings file: only a plain code becomes part of a path.
    std::optional<LanguageFile> file;
    const std::string fileCode = normalizeLanguageCode(code);
    if (!fileCode.empty()) {
        const std::filesystem::path path = languageFolder / (fileCode + ".txt");
        if (platform::isRegularFile(path)) {
            file = readLanguageFile(path, fileCode);
        }
    }
    loaded = file.has_value();
    if (!loaded) {
        name = u"[" + toWide(code) + u"]";
        locale.clear();
        return;
    }
    name = file->name.empty() ? u"[" + toWide(code) + u"]" : file->name;
    locale = file->locale;
    for (auto& [key, text] : file->entries) {
        const auto english = texts.find(key);
        if (english == texts.end()) {
            continue;
        }
        if (extractPlaceholders(english->second) == extractPlaceholders(text)) {
            english->second = std::move(text);
        }
    }
}

const std::u16string& StringTable::translate(std::string_view key) const {
    if (const auto it = texts.find(key); it != texts.end()) {
        return it->second;
    }
    if (const auto it = missing.find(key); it != missing.end()) {
        return it->second;
    }
    return missing.emplace(std::string(key), toWide(key)).first->second;
}

std::u16string StringTable::shortName() const {
    if (loaded) {
        return translate("language.short");
    }
    return toWide(toUpperAscii(code));
}

}  // namespace kmap
