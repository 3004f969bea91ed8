#pragma once
// UTF-8 (std::string) and UTF-16 (std::u16string) conversions and ASCII case helpers. Portable
// code, no system calls; any thread may call.
//
// Invalid input becomes U+FFFD as in the Windows conversions: in UTF-8 each maximal part of an
// ill-formed sequence (a byte that cannot start a sequence, or a lead byte with the
// continuation bytes that still fitted it) gives one U+FFFD; in UTF-16 each unpaired surrogate
// gives one. Well-formed text converts unchanged, a byte-order mark included. Empty in, empty
// out.

#include <string>
#include <string_view>

namespace kmap {

std::u16string toWide(std::string_view utf8);
std::string toNarrow(std::u16string_view utf16);

// A copy with A-Z lowered (the C library's tolower in the "C" locale); other bytes unchanged.
std::string toLowerAscii(std::string_view text);
// A copy with a-z raised; other bytes unchanged.
std::string toUpperAscii(std::string_view text);

}  // namespace kmap
