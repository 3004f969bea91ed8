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

// The bytes of a text file as UTF-8 without a byte-order mark: a UTF-8 mark (EF BB BF) is
// dropped; a text with a UTF-16 mark (FF FE little-endian, FE FF big-endian: what editors save
// as "Unicode") is converted, an odd last byte becoming U+FFFD; anything else is returned as it
// is.
std::string textFileAsUtf8(std::string_view bytes);

// A copy with A-Z lowered (the C library's tolower in the "C" locale); other bytes unchanged.
std::string toLowerAscii(std::string_view text);
// A copy with a-z raised; other bytes unchanged.
std::string toUpperAscii(std::string_view text);

}  // namespace kmap
