#pragma once
// The interface texts compiled into the plug-in: every key a language file may translate, with
// its English text. Texts with placeholders are formats for formatWide (i18n/format.h).

#include <cstddef>

namespace kmap {

struct BuiltinText {
    const char* key;       // UTF-8, lower-case ASCII with dots between levels
    const char16_t* text;  // UTF-16
};

inline constexpr size_t kBuiltinEnglishCount = 131;

// In ascending key order, each key once.
extern const BuiltinText builtinEnglish[kBuiltinEnglishCount];

}  // namespace kmap
