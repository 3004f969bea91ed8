#pragma once
// The user's preferred user-interface language as a locale name ("zh-CN", "fr-FR", "en"). Any
// thread may call.

#include <string>
#include <string_view>

namespace kmap::platform {

// The first of the user's preferred UI languages (Windows: GetUserPreferredUILanguages by
// name; elsewhere: the POSIX locale environment LC_ALL, LC_MESSAGES, LANG). Empty when the
// system names none.
std::u16string preferredUiLanguage();

// The locale name in a POSIX locale value: "zh_CN.UTF-8@pinyin" gives "zh-CN". "C", "POSIX"
// and empty values give an empty name.
std::u16string localeNameFromPosixLocale(std::string_view value);

}  // namespace kmap::platform
