#include "i18n/language.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/ui_language.h"
#include "platform/utf.h"

namespace kmap {
namespace {

template <typename Char>
std::string codeFrom(std::basic_string_view<Char> name) {
    std::string code;
    code.reserve(name.size());
    for (const Char c : name) {
        const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!valid) {
            return {};
        }
        code.push_back(static_cast<char>(c));
    }
    return code;
}

bool hasLanguageFile(const std::filesystem::path& folder, const std::string& code) {
    return !code.empty() && platform::isRegularFile(folder / (code + ".txt"));
}

}  // namespace

std::filesystem::path languageFolder(const std::filesystem::path& dataFolder) {
    return dataFolder / "data" / "lang";
}

std::string normalizeLanguageCode(std::string_view name) {
    return codeFrom(name);
}

std::string normalizeLanguageCode(std::u16string_view name) {
    return codeFrom(name);
}

std::vector<std::string> listLanguages(const std::filesystem::path& folder) {
    std::vector<std::string> codes;
    for (const auto& entry : platform::listFolder(folder)) {
        // The file name is checked in the system's own units: a name that is not plain ASCII
        // is no code, and nothing has to be converted (which could fail) to find that out.
        const std::filesystem::path fileName = entry.filename();
        const auto& name = fileName.native();
        using Char = std::filesystem::path::value_type;
        static constexpr Char kExtension[] = {'.', 't', 'x', 't'};
        const std::basic_string_view<Char> extension(kExtension, 4);
        if (name.size() <= extension.size() || !name.ends_with(extension)) {
            continue;
        }
        std::string code =
            codeFrom(std::basic_string_view<Char>(name).substr(0, name.size() - extension.size()));
        if (code.empty() || !platform::isRegularFile(entry)) {
            continue;
        }
        codes.push_back(std::move(code));
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::string nextLanguage(const std::filesystem::path& folder, std::string_view current) {
    std::vector<std::string> codes = listLanguages(folder);
    if (codes.empty()) {
        return std::string(current);
    }
    // English is built in: it takes its turn without a file of its own, or a player who
    // switched away from it could never come back.
    const auto english = std::lower_bound(codes.begin(), codes.end(), std::string("en"));
    if (english == codes.end() || toLowerAscii(*english) != "en") {
        codes.insert(english, "en");
    }
    const std::string now = toLowerAscii(current);
    for (const std::string& code : codes) {
        if (toLowerAscii(code) > now) {
            return code;
        }
    }
    return codes.front();
}

std::string matchLanguage(const std::filesystem::path& folder, std::u16string_view localeName) {
    const std::string code = normalizeLanguageCode(localeName);
    if (code.empty()) {
        return "en";
    }
    if (hasLanguageFile(folder, code)) {
        return code;
    }
    const std::string base = code.substr(0, code.find('-'));
    if (hasLanguageFile(folder, base)) {
        return base;
    }
    return "en";
}

std::string detectLanguage(const std::filesystem::path& folder,
                           std::u16string_view preferredUiLanguage) {
    if (preferredUiLanguage.empty()) {
        return "en";
    }
    return matchLanguage(folder, preferredUiLanguage);
}

std::string detectLanguage(const std::filesystem::path& folder) {
    return detectLanguage(folder, platform::preferredUiLanguage());
}

}  // namespace kmap
