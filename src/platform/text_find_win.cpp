#include <windows.h>

#include "platform/text_find.h"

namespace kmap::platform {

int32_t findText(std::u16string_view text, std::u16string_view query, std::u16string_view locale) {
    if (text.empty() || query.empty() || locale.empty() ||
        locale.size() >= LOCALE_NAME_MAX_LENGTH) {
        return -1;
    }
    // The locale name is the one argument that must be zero-terminated.
    wchar_t localeName[LOCALE_NAME_MAX_LENGTH];
    for (size_t i = 0; i < locale.size(); ++i) {
        localeName[i] = static_cast<wchar_t>(locale[i]);
    }
    localeName[locale.size()] = L'\0';
    const int found = FindNLSStringEx(
        localeName, FIND_FROMSTART | NORM_IGNORECASE | NORM_IGNORENONSPACE,
        reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
        reinterpret_cast<const wchar_t*>(query.data()), static_cast<int>(query.size()), nullptr,
        nullptr, nullptr, 0);
    return found >= 0 ? found : -1;
}

}  // namespace kmap::platform
