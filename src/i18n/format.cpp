#include "i18n/format.h"

#include <charconv>
#include <cmath>

#include "platform/utf.h"

namespace kmap {

void appendAscii(std::u16string& out, std::string_view text) {
    for (const char c : text) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
}

namespace {

template <typename Integer>
void appendInteger(std::u16string& out, Integer value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    appendAscii(out, std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

void appendReal(std::u16string& out, double value, int precision, bool plus) {
    if (std::isnan(value)) {
        appendAscii(out, std::signbit(value) ? "-nan" : "nan");
        return;
    }
    if (std::isinf(value)) {
        appendAscii(out, value < 0 ? "-inf" : plus ? "+inf" : "inf");
        return;
    }
    // The longest fixed form of a double is 309 digits before the point.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc()) {
        return;
    }
    if (plus && buffer[0] != '-') {
        out.push_back(u'+');
    }
    appendAscii(out, std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

}  // namespace

std::u16string formatWideArgs(size_t budget, std::u16string_view format,
                              std::span<const FormatArg> args) {
    std::u16string out;
    formatWideArgsInto(out, budget, format, args);
    return out;
}

void formatWideArgsInto(std::u16string& out, size_t budget, std::u16string_view format,
                        std::span<const FormatArg> args) {
    out.clear();
    size_t next = 0;
    const auto take = [&args, &next](FormatArg::Kind kind) -> const FormatArg* {
        if (next >= args.size()) {
            return nullptr;
        }
        const FormatArg& arg = args[next++];
        return arg.kind() == kind ? &arg : nullptr;
    };

    size_t i = 0;
    while (i < format.size() && out.size() <= budget) {
        const char16_t c = format[i];
        if (c != u'%') {
            out.push_back(c);
            ++i;
            continue;
        }
        const size_t start = i++;
        const auto rest = format.substr(i);
        if (rest.starts_with(u"%")) {
            out.push_back(u'%');
            ++i;
        } else if (rest.starts_with(u"d")) {
            ++i;
            if (const FormatArg* arg = take(FormatArg::Kind::Signed)) {
                appendInteger(out, arg->asSigned());
            } else {
                out.append(format.substr(start, i - start));
            }
        } else if (rest.starts_with(u"zu")) {
            i += 2;
            if (const FormatArg* arg = take(FormatArg::Kind::Unsigned)) {
                appendInteger(out, arg->asUnsigned());
            } else {
                out.append(format.substr(start, i - start));
            }
        } else if (rest.starts_with(u"ls")) {
            i += 2;
            if (const FormatArg* arg = take(FormatArg::Kind::Wide)) {
                out.append(arg->asWide());
            } else {
                out.append(format.substr(start, i - start));
            }
        } else if (rest.starts_with(u"s")) {
            i += 1;
            if (const FormatArg* arg = take(FormatArg::Kind::Narrow)) {
                out.append(toWide(arg->asNarrow()));
            } else {
                out.append(format.substr(start, i - start));
            }
        } else {
            // [+][.N]f, with N of at most two digits.
            size_t p = i;
            const bool plus = p < format.size() && format[p] == u'+';
            p += plus ? 1 : 0;
            int precision = 6;
            bool valid = true;
            if (p < format.size() && format[p] == u'.') {
                ++p;
                precision = 0;
                size_t digits = 0;
                while (p < format.size() && format[p] >= u'0' && format[p] <= u'9' && digits < 2) {
                    precision = precision * 10 + (format[p] - u'0');
                    ++p;
                    ++digits;
                }
                valid = digits > 0;
            }
            if (valid && p < format.size() && format[p] == u'f') {
                i = p + 1;
                if (const FormatArg* arg = take(FormatArg::Kind::Real)) {
                    appendReal(out, arg->asReal(), precision, plus);
                } else {
                    out.append(format.substr(start, i - start));
                }
            } else {
                // Not a conversion we know: the '%' stands for itself and takes no argument.
                out.push_back(u'%');
            }
        }
    }
    if (out.size() > budget) {
        out.resize(budget);
        // Never end on the first half of a surrogate pair.
        if (!out.empty() && out.back() >= 0xD800 && out.back() <= 0xDBFF) {
            out.pop_back();
        }
    }
}

}  // namespace kmap
