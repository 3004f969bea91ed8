#pragma once
// The line splitter of every plain-text file the plug-in reads (item lists, learnt pairs, probe
// inputs, language files). Files come from editors on any system, so all three line ends are
// taken, and the byte-order mark that some editors put first is not part of the first line.
// Portable code on views of the caller's text; any thread may call.

#include <cstddef>
#include <string_view>

namespace kmap {

// `text` without a leading UTF-8 byte-order mark (EF BB BF).
constexpr std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    return text;
}

// Calls `visit(line)` for every line of `text` after a leading byte-order mark. A line ends at
// LF, CR LF or a CR alone; the line end is not part of the line. A last line without a line end
// is visited too; a text that ends with a line end has no empty line after it.
template <typename Visit>
void forEachTextLine(std::string_view text, Visit&& visit) {
    text = withoutByteOrderMark(text);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        visit(text.substr(start, end - start));
        start = end + 1;
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') {
            ++start;
        }
    }
}

}  // namespace kmap
