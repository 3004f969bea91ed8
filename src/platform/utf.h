#pragma once
// UTF-8 (std::string) and UTF-16 (std::u16string) conversions. Portable code, no system calls.
// Invalid input becomes U+FFFD, as the Windows conversions do; empty in, empty out.

#include <string>
#include <string_view>

namespace kmap {

std::u16string toWide(std::string_view utf8);
std::string toNarrow(std::u16string_view utf16);

}  // namespace kmap
