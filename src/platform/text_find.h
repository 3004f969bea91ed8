#pragma once
// Locale-aware find: where a text first contains a query when case and accents are ignored, by
// the rules of a locale ("fr-FR", "zh-CN", "fr"). Windows: FindNLSStringEx; elsewhere: ICU's
// string search at primary strength. Both give the same answer for letters that differ only
// in case or accents and for texts without such letters.
//
// Any thread may call (the calls are serialised); the search objects for the last locale and
// query are kept (so a search over many texts with one query sets them up once).

#include <cstdint>
#include <string_view>

namespace kmap::platform {

// The zero-based position (UTF-16 units) of the first match of `query` in `text`, or -1 when
// there is none, when either is empty, or when the locale is empty or unusable.
int32_t findText(std::u16string_view text, std::u16string_view query, std::u16string_view locale);

}  // namespace kmap::platform
