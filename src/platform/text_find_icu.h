#pragma once
// The ICU side of the locale-aware find (text_find_posix.cpp), for checking its quick path.

#include <cstdint>
#include <string_view>

namespace kmap::platform {

// findText through ICU's string search alone, never the table of primary weights.
int32_t findTextBySearchOnly(std::u16string_view text, std::u16string_view query,
                             std::u16string_view locale);

}  // namespace kmap::platform
