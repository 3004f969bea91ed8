#include "data/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/files.h"

namespace kmap {
namespace {

JsonValue parsed(std::string_view text) {
    JsonValue value;
    EXPECT_TRUE(parseJson(text, value)) << text;
    return value;
}

std::string stringOf(std::string_view json) {
    JsonValue value;
    if (!parseJson(json, value) || value.kind != JsonKind::String) {
        return "<fail>";
    }
    return value.text;
}

TEST(Json, AcceptsAndRejectsDocuments) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"", false},
        {" \t\r\n ", false},
        {"\xEF\xBB\xBF", false},
        {"\xEF\xBB\xBF{}", true},
        {"{ \n }", true},
        {"[ \t ]", true},
        {"{\"a\":1,}", false},
        {"[1,]", false},
        {"[1,", false},
        {"{\"a\":1 \"b\":2}", false},
        {"{\"a\" 1}", false},
        {"{a:1}", false},
        {"{\"a\":1} trailing words", true},
        {"[1] [2]", true},
        {"nullx", true},     // the literal is read, the rest is trailing text
        {"[nullx]", false},  // inside a container the letter after it is rejected
        {"tru", false},
        {"\"unterminated", false},
        {"\"ends in backslash\\", false},
        {"\v1", false},  // vertical tab is no whitespace
        {"{\"a\":[1,{\"b\":null}],\"c\":true}", true},
    };
    for (const Case& c : cases) {
        JsonValue value;
        EXPECT_EQ(parseJson(c.text, value), c.ok) << '"' << c.text << '"';
    }
}

TEST(Json, EmptyContainersAndTrailingTextKeepTheFirstValue) {
    EXPECT_EQ(parsed("{   }").kind, JsonKind::Object);
    EXPECT_TRUE(parsed("{   }").members.empty());
    EXPECT_EQ(parsed("[\n]").kind, JsonKind::Array);
    const JsonValue value = parsed("{\"x\": 5} {\"y\": 6} garbage");
    EXPECT_EQ(value.getInt("x", -1), 5);
    EXPECT_EQ(value.find("y"), nullptr);
}

TEST(Json, DuplicateKeyLastWinsAndMembersAreOrderedByBytes) {
    const JsonValue value = parsed("{\"b\": 1, \"a\": {\"deep\": [1,2]}, \"b\": 2, \"a\": 3}");
    ASSERT_EQ(value.members.size(), 2u);
    EXPECT_EQ(value.members.begin()->first, "a");
    EXPECT_EQ(value.getNumber("b", 0), 2.0);
    // The replaced member is a fresh node, not a mixture of both values.
    const JsonValue* a = value.find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, JsonKind::Number);
    EXPECT_TRUE(a->members.empty());
}

TEST(Json, StringEscapesAndSurrogates) {
    struct Case {
        const char* json;
        std::string bytes;
    };
    const Case cases[] = {
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
        {R"("\ud83dx")", "\xED\xA0\xBDx"},
        {R"("\ud83d\u0041")",
         "\xED\xA0\xBD"
         "A"},                            // second escape is no low surrogate
        {R"("\ud83d\uzzzz")", "<fail>"},  // falls back, then the bad escape fails
        {R"("\ud83d\n")", "\xED\xA0\xBD\n"},
        {R"("\ude00")", "\xED\xB8\x80"},  // lone low surrogate kept
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\q")", "q"},
        {R"("\x\'")", "x'"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {"\"raw\ttab\nline\"", "raw\ttab\nline"},
        {"\"\xFF\xFE bytes\"", "\xFF\xFE bytes"},
        {"\"\\u00", "<fail>"},
        {"\"\\u00e", "<fail>"},
        {R"("\u00g9")", "<fail>"},
        {"\"\\ud83d\\ude0", "<fail>"},  // the pair is cut short, and so is the string
        // Escaped quotes and backslashes around the closing quote.
        {R"("\"")", "\""},
        {R"("\")", "<fail>"},
        {R"("a\\")", "a\\"},
        {R"("\\\"\\")", "\\\"\\"},
        {R"("\n\"x\"y\n" "z")", "\n\"x\"y\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stringOf(c.json), c.bytes) << c.json;
    }
}

TEST(Json, LenientNumbers) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"-0", true, -0.0},
        {"007", true, 7},
        {"1.", true, 1},
        {"1E3", true, 1000},
        {"1e+2", true, 100},
        {"0x10", true, 16},
        {"-0X1f", true, -31},
        {"1e", true, 1},
        {"2.5e-1", true, 0.25},
        {"-.5", true, -0.5},
        {"1e999", true, inf},
        {"-1e999", true, -inf},
        {"-inf", true, -inf},
        {"-Infinity", true, -inf},
        {"0x", true, 0},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {"4.9e-324", true, 4.9e-324},
        {".5", false, 0},
        {"+1", false, 0},
        {"-", false, 0},
        {"-e5", false, 0},
        {"inf", false, 0},
        {"- 1", false, 0},
    };
    for (const Case& c : cases) {
        JsonValue value;
        ASSERT_EQ(parseJson(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value.kind, JsonKind::Number) << c.text;
            EXPECT_EQ(value.number, c.value) << c.text;
            EXPECT_EQ(std::signbit(value.number), std::signbit(c.value)) << c.text;
        }
    }
    JsonValue nan;
    ASSERT_TRUE(parseJson("-nan", nan));
    EXPECT_TRUE(std::isnan(nan.number));
}

TEST(Json, NumberCursorStopsWhereTheConversionStops) {
    // Inside an array the byte after the number decides.
    JsonValue value;
    EXPECT_FALSE(parseJson("[1e,2]", value));  // the conversion stops before e
    EXPECT_FALSE(parseJson("[0x1g]", value));  // reads 0x1, then g is rejected
    EXPECT_FALSE(parseJson("[-infx]", value));
    ASSERT_TRUE(parseJson("[0x1f, 1.5e2, -0,1.e1]", value));
    ASSERT_EQ(value.items.size(), 4u);
    EXPECT_EQ(value.items[0].number, 31);
    EXPECT_EQ(value.items[1].number, 150);
    EXPECT_EQ(value.items[3].number, 10);
}

// Plain decimal numbers take a faster conversion than strtod; both must agree to the bit.
TEST(Json, DecimalNumbersMatchTheCLibrary) {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state](uint64_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % bound;
    };
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        if (next(2) == 0) {
            text.push_back('-');
        }
        // A number starts with a minus sign or a digit.
        const uint64_t integerDigits = next(22) + (text.empty() ? 1 : 0);
        for (uint64_t d = 0; d < integerDigits; ++d) {
            text.push_back(static_cast<char>('0' + next(10)));
        }
        if (integerDigits == 0 || next(2) == 0) {
            text.push_back('.');
            const uint64_t fraction = 1 + next(20);
            for (uint64_t d = 0; d < fraction; ++d) {
                text.push_back(static_cast<char>('0' + next(10)));
            }
        }
        if (next(3) == 0) {
            text += next(2) == 0 ? "e" : "E-";
            text += std::to_string(next(400));
        }
        JsonValue value;
        ASSERT_TRUE(parseJson(text, value)) << text;
        const double expected = std::strtod(text.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&value.number, &expected, sizeof expected), 0) << text;
    }
}

TEST(Json, AccessorsNeverConvertBetweenKinds) {
    const JsonValue value =
        parsed(R"({"n": 2.9, "m": -2.9, "s": "7", "b": true, "big": 1e300, "small": -1e300,
                   "edge": -9223372036854775808, "o": {"k": 1}})");
    EXPECT_EQ(value.getInt("n", 0), 2);
    EXPECT_EQ(value.getInt("m", 0), -2);
    EXPECT_EQ(value.getInt("s", 42), 42);
    EXPECT_EQ(value.getNumber("b", 4.5), 4.5);
    EXPECT_EQ(value.getString("n", "def"), "def");
    EXPECT_EQ(value.getString("s", "def"), "7");
    EXPECT_EQ(value.getInt("missing", -3), -3);
    EXPECT_EQ(value.getInt("big", 0), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(value.getInt("small", 0), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(value.getInt("edge", 0), std::numeric_limits<int64_t>::min());
    // Accessors of a node that is not an object find nothing.
    const JsonValue array = parsed("[1]");
    EXPECT_EQ(array.find("0"), nullptr);
    EXPECT_EQ(array.getNumber("0", 9), 9);
    const JsonValue* o = value.find("o");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getInt("k", 0), 1);
    JsonValue nan;
    ASSERT_TRUE(parseJson(R"({"x": -nan})", nan));
    EXPECT_EQ(nan.getInt("x", 11), 11);
}

TEST(Json, NestingIsBoundedInsteadOfOverflowingTheStack) {
    const auto nested = [](int depth) {
        return std::string(static_cast<size_t>(depth), '[') +
               std::string(static_cast<size_t>(depth), ']');
    };
    JsonValue value;
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth), value));
    EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1), value));
    EXPECT_FALSE(parseJson(std::string(1000000, '['), value));
    std::string objects;
    for (int i = 0; i < 100000; ++i) {
        objects += "{\"a\":";
    }
    EXPECT_FALSE(parseJson(objects, value));
}

TEST(Json, ParseValueAdvancesCursorAndResetsTheNode) {
    JsonValue value;
    ASSERT_TRUE(parseJson(R"({"a": [1, 2]})", value));
    size_t cursor = 0;
    const std::string_view text = "  \"s\" 12";
    ASSERT_TRUE(parseValue(text, cursor, value));
    EXPECT_EQ(value.kind, JsonKind::String);
    EXPECT_TRUE(value.members.empty());
    EXPECT_EQ(cursor, 5u);
    ASSERT_TRUE(parseValue(text, cursor, value));
    EXPECT_EQ(value.number, 12);
    EXPECT_EQ(cursor, text.size());
    std::string s;
    cursor = 0;
    EXPECT_FALSE(parseString(" \"x\"", cursor, s));  // must start at the quote
}

TEST(Json, AppendUtf8Forms) {
    struct Case {
        uint32_t cp;
        std::string bytes;
    };
    const Case cases[] = {
        {0x41, "A"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xED\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        appendUtf8(out, c.cp);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << c.cp;
    }
}

TEST(Json, QuoteEscapesControlBytesOnly) {
    const std::string quoted = quoteJsonString(std::string("\"\\\n\x01", 4));
    EXPECT_EQ(quoted, "\"\\\"\\\\\\n\\u0001\"");
    EXPECT_EQ(quoted.size(), 14u);
    EXPECT_EQ(quoteJsonString("\b\t\f\r\x1f/\x7f"), "\"\\b\\t\\f\\r\\u001f/\x7f\"");
    const std::string chinese = "收藏卡 ✓ 🔍";
    EXPECT_EQ(quoteJsonString(chinese), "\"" + chinese + "\"");
    EXPECT_EQ(quoteJsonString(""), "\"\"");
    // What we write, we read back unchanged.
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(stringOf(quoteJsonString(all)), all);
}

// The JSON parsing test suite in shared/conformance beside the repository (or beside a folder
// above it, for a work tree checked out below the repository's parent): every file that must be
// accepted is, and no file crashes or hangs the reader. How many of the must-reject and
// may-either files the lenient reader takes is printed for information.
TEST(Json, ConformanceSuite) {
    const std::filesystem::path suite =
        std::filesystem::path("shared") / "conformance" / "JSONTestSuite" / "test_parsing";
    std::filesystem::path folder;
    for (std::filesystem::path above = std::filesystem::path(KMAP_SOURCE_DIR).parent_path();
         folder.empty(); above = above.parent_path()) {
        if (std::filesystem::is_directory(above / suite)) {
            folder = above / suite;
        } else if (above == above.parent_path()) {
            break;
        }
    }
    if (folder.empty()) {
        GTEST_SKIP() << "JSON test suite not found in a folder above " << KMAP_SOURCE_DIR;
    }
    int yes = 0;
    int noAccepted = 0;
    int noTotal = 0;
    int eitherAccepted = 0;
    int eitherTotal = 0;
    for (const auto& path : platform::listFolder(folder)) {
        const std::string name = path.filename().string();
        if (path.extension() != ".json") {
            continue;
        }
        const auto bytes = platform::readWholeFile(path);
        ASSERT_TRUE(bytes.has_value()) << name;
        JsonValue value;
        const bool ok = parseJson(*bytes, value);
        if (name.starts_with("y_")) {
            EXPECT_TRUE(ok) << name;
            ++yes;
        } else if (name.starts_with("n_")) {
            ++noTotal;
            noAccepted += ok ? 1 : 0;
        } else if (name.starts_with("i_")) {
            ++eitherTotal;
            eitherAccepted += ok ? 1 : 0;
        }
    }
    EXPECT_GT(yes, 0);
    std::printf(
        "JSON test suite: %d y_ files all parsed; n_ accepted %d of %d; i_ accepted %d of "
        "%d\n",
        yes, noAccepted, noTotal, eitherAccepted, eitherTotal);
}

}  // namespace
}  // namespace kmap
