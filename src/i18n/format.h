#pragma once
// The formatter of translated texts. It understands exactly the conversions our texts use:
//   %d    a signed integer          %zu    an unsigned integer (a size)
//   %ls   a UTF-16 text             %s     a UTF-8 text (converted, bad bytes become U+FFFD)
//   %.Nf  a real with N decimals    %+.Nf  the same with a sign always shown (%f: 6 decimals)
//   %%    a percent sign
// Arguments are typed: a conversion only takes an argument of its own kind. A conversion whose
// argument is of another kind, or missing, is written as it stands in the format (its argument
// is still used up, so the ones after it stay in place); any other '%' sequence is written as
// it stands and takes no argument. Nothing is ever read that was not passed.
//
// The result holds at most `budget` UTF-16 units; a longer one is cut, never inside a
// surrogate pair. Any thread may call.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kmap {

class FormatArg {
public:
    enum class Kind { None, Signed, Unsigned, Real, Wide, Narrow };

    FormatArg() = default;
    template <typename T>
    requires std::signed_integral<T> &&(!std::same_as<T, char>)FormatArg(T value)
        : kind_(Kind::Signed), signed_(value) {}
    template <typename T>
    requires std::unsigned_integral<T> &&(!std::same_as<T, bool>)&&(!std::same_as<T, char16_t>)&&(
        !std::same_as<T, char32_t>)&&(!std::same_as<T, char8_t>)FormatArg(T value)
        : kind_(Kind::Unsigned), unsigned_(value) {}
    template <std::floating_point T>
    FormatArg(T value) : kind_(Kind::Real), real_(static_cast<double>(value)) {}
    FormatArg(std::u16string_view text) : kind_(Kind::Wide), wide_(text) {}
    FormatArg(const char16_t* text) : kind_(Kind::Wide), wide_(text) {}
    FormatArg(const std::u16string& text) : kind_(Kind::Wide), wide_(text) {}
    FormatArg(std::string_view text) : kind_(Kind::Narrow), narrow_(text) {}
    FormatArg(const char* text) : kind_(Kind::Narrow), narrow_(text) {}
    FormatArg(const std::string& text) : kind_(Kind::Narrow), narrow_(text) {}

    Kind kind() const { return kind_; }
    int64_t asSigned() const { return signed_; }
    uint64_t asUnsigned() const { return unsigned_; }
    double asReal() const { return real_; }
    std::u16string_view asWide() const { return wide_; }
    std::string_view asNarrow() const { return narrow_; }

private:
    Kind kind_ = Kind::None;
    int64_t signed_ = 0;
    uint64_t unsigned_ = 0;
    double real_ = 0.0;
    std::u16string_view wide_;
    std::string_view narrow_;
};

std::u16string formatWideArgs(size_t budget, std::u16string_view format,
                              std::span<const FormatArg> args);
// The same into `out`, whose text is replaced and whose storage is kept: a caller that formats
// every frame into one buffer allocates only while the buffer grows.
void formatWideArgsInto(std::u16string& out, size_t budget, std::u16string_view format,
                        std::span<const FormatArg> args);

// Appends an ASCII text (a number formatted by snprintf, say) to a UTF-16 text, unit by unit.
void appendAscii(std::u16string& out, std::string_view text);

template <typename... Args>
std::u16string formatWide(size_t budget, std::u16string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return formatWideArgs(budget, format, std::span<const FormatArg>(list, sizeof...(Args)));
}

template <typename... Args>
void formatWideInto(std::u16string& out, size_t budget, std::u16string_view format,
                    const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    formatWideArgsInto(out, budget, format, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace kmap
