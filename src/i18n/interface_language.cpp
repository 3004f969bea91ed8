#include "i18n/interface_language.h"

#include <algorithm>
#include <string>

#include "core/log.h"

namespace kmap {

void loadInterfaceLanguage(StringTable& strings, const std::filesystem::path& languageFolder,
                           std::string_view code) {
    strings.load(languageFolder, code);
    const std::string fileName = strings.code + ".txt";
    if (!strings.loaded) {
        // English needs no file; any other code without one is most likely a typing mistake.
        if (!code.empty() && code != "en") {
            logMessage("Language file %s not found in data/lang: the English texts are used",
                       fileName.c_str());
        }
        return;
    }
    logMessage("Language file %s: %llu text(s) translated, %llu line(s) rejected", fileName.c_str(),
               static_cast<unsigned long long>(strings.translatedCount),
               static_cast<unsigned long long>(strings.rejections.size()));
    const size_t listed = std::min(strings.rejections.size(), kLoggedLanguageRejections);
    for (size_t i = 0; i < listed; ++i) {
        logMessage("Language file %s line %d rejected: %s", fileName.c_str(),
                   strings.rejections[i].line, strings.rejections[i].reason.c_str());
    }
    if (strings.rejections.size() > listed) {
        logMessage("Language file %s: %llu more rejected line(s) not listed", fileName.c_str(),
                   static_cast<unsigned long long>(strings.rejections.size() - listed));
    }
}

}  // namespace kmap
