#pragma once
// Loading the interface language, telling the log what the language file gave, so a player
// can check a file of their own without building anything. Overlay thread (or start-up before
// it exists).

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "i18n/string_table.h"

namespace kmap {

// How many rejected lines of one language file are logged one by one; the rest are counted.
inline constexpr size_t kLoggedLanguageRejections = 20;

// Loads `code` into `strings` (StringTable::load). With a file loaded, logs
// "Language file CODE.txt: N text(s) translated, M line(s) rejected", then each of the first
// kLoggedLanguageRejections rejected lines as "Language file CODE.txt line L rejected: REASON",
// then how many more there are. A code other than English without a file logs that the
// English texts are used.
void loadInterfaceLanguage(StringTable& strings, const std::filesystem::path& languageFolder,
                           std::string_view code);

}  // namespace kmap
