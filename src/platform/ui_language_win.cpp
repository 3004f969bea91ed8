#include <windows.h>

#include <vector>

#include "platform/ui_language.h"

namespace kmap::platform {

std::u16string preferredUiLanguage() {
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) {
        return {};
    }
    std::vector<wchar_t> names(size);
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size) ||
        count == 0) {
        return {};
    }
    // A double-zero-terminated list; the first name is all we use.
    std::u16string first;
    for (size_t i = 0; i < names.size() && names[i] != L'\0'; ++i) {
        first.push_back(static_cast<char16_t>(names[i]));
    }
    return first;
}

}  // namespace kmap::platform
