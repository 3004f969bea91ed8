#include "platform/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kmap {
namespace {

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    forEachTextLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

TEST(TextLines, EveryLineEndAndALeadingByteOrderMark) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"\r", {""}},
        {"\r\n", {""}},
        {"\xEF\xBB\xBF"
         "a\nb",
         {"a", "b"}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB\xBF\r\nx", {"", "x"}},
        {"\xEF\xBB"
         "a",
         {"\xEF\xBB"
          "a"}},  // not a whole mark
        {"a\n\xEF\xBB\xBF"
         "b",
         {"a",
          "\xEF\xBB\xBF"
          "b"}},  // only the first is a mark
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linesOf(c.text), c.lines) << testing::PrintToString(c.text);
    }
}

}  // namespace
}  // namespace kmap
