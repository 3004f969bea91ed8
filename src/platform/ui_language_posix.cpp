#include <cstdlib>

#include "platform/ui_language.h"

namespace kmap::platform {

std::u16string preferredUiLanguage() {
    // The first variable that is set and not empty decides, as for the messages category.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return localeNameFromPosixLocale(value);
        }
    }
    return {};
}

}  // namespace kmap::platform
