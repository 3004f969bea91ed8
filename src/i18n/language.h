#pragma once
// Language codes and the language files available in the language folder ("data/lang" in the
// plug-in folder; a language is the file code + ".txt"). Portable; any thread may call, each
// call looks at the folder afresh.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kmap {

// The folder of the language files inside the plug-in's data folder.
std::filesystem::path languageFolder(const std::filesystem::path& dataFolder);

// The code itself when it is made only of A-Z, a-z, 0-9, '-' and '_', else an empty code. Only
// a code that passed this check is ever joined into a path.
std::string normalizeLanguageCode(std::string_view name);
std::string normalizeLanguageCode(std::u16string_view name);

// The codes of the regular files directly in the folder whose extension is exactly ".txt" and
// whose name before it is a valid code, sorted by bytes. Empty when the folder cannot be read.
std::vector<std::string> listLanguages(const std::filesystem::path& folder);

// The code that follows `current` in the sorted list (compared lowered), wrapping to the first;
// "en" (the built-in English) is in the list whether or not en.txt exists. `current` itself
// when there is no language file.
std::string nextLanguage(const std::filesystem::path& folder, std::string_view current);

// The code of an existing language file for a locale name ("zh-CN" gives zh-CN when that file
// exists, else zh when that one exists), or "en".
std::string matchLanguage(const std::filesystem::path& folder, std::u16string_view localeName);

// The code to use when the settings name no language: the user's preferred UI language matched
// against the folder; "en" when the system names none.
std::string detectLanguage(const std::filesystem::path& folder);
std::string detectLanguage(const std::filesystem::path& folder,
                           std::u16string_view preferredUiLanguage);

}  // namespace kmap
