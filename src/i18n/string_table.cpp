#include "i18n/string_table.h"

#include <optional>

#include "i18n/language.h"
#include "i18n/language_file.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kmap {
namespace {

std::string joined(const std::vector<std::string>& placeholders) {
    std::string text;
    for (const std::string& placeholder : placeholders) {
        text += (text.empty() ? "" : " ") + placeholder;
    }
    return text;
}

}  // namespace

void StringTable::load(const std::filesystem::path& languageFolder, std::string_view requested,
                       const BuiltinText* builtins, size_t count) {
    code = std::string(requested);
    texts.clear();
    missing.clear();
    translatedCount = 0;
    rejections.clear();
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
    rejections = std::move(file->rejections);
    for (auto& [key, text] : file->entries) {
        const int line = file->entryLines[key];
        const auto english = texts.find(key);
        if (english == texts.end()) {
            rejections.push_back({line, key + " is no text of the plug-in"});
            continue;
        }
        const std::vector<std::string> wanted = extractPlaceholders(english->second);
        const std::vector<std::string> given = extractPlaceholders(text);
        if (wanted != given) {
            rejections.push_back({line, key + " has the placeholders (" + joined(given) +
                                            "), the English text (" + joined(wanted) + ")"});
            continue;
        }
        english->second = std::move(text);
        ++translatedCount;
    }
    sortByLine(rejections);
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
