#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "data/json.h"
#include "data/marker_database.h"
#include "marker_test_support.h"

namespace kmap {
namespace {

using testing::LogCapture;

MarkerDatabase parsed(std::string_view text, int32_t source = kSourceMapGenie,
                      const KeySet& collected = {}) {
    MarkerDatabase db;
    EXPECT_TRUE(db.parse(text, source, collected)) << text;
    return db;
}

TEST(MarkerDatabase, ReadsTheSchemaWithDefaultsForAbsentAndWrongKinds) {
    const MarkerDatabase db = parsed(R"({
        "groups": [
            {"id": 7.8, "name": "Collectibles", "color": "#ff8800", "categories": [
                {"id": 3, "name": "Hidden Package", "iconRect": [1, 2, 3, 4]},
                {"id": 4, "name": 44, "color": "zz", "iconRect": [1, 2, 3]},
                {"id": -2, "color": "123456", "iconRect": [1, "x", 3.9, -4.9]}
            ]},
            {"name": ["not", "a", "name"], "color": 255, "categories": {"id": 1}},
            "not an object"
        ],
        "regions": [{"name": "Harbour", "tx": 0.5, "ty": "0.5"}, {"tx": 1}, {"name": ""}],
        "markers": [
            {"id": 1, "catId": 3, "title": "Hidden PACKAGE 藏身处", "desc": "Under the bridge",
             "tx": 0.25, "ty": 0.75, "wx": -120.5, "wy": 33},
            {"id": "2", "catId": "3", "title": 5, "wx": "1"},
            17
        ],
        "unknown": true
    })");

    ASSERT_EQ(db.groups.size(), 3u);
    EXPECT_EQ(db.groups[0].id, 7);
    EXPECT_EQ(db.groups[0].name, "Collectibles");
    EXPECT_EQ(db.groups[0].displayName, u"Collectibles");
    EXPECT_EQ(db.groups[0].color, 0xFF8800u);
    EXPECT_EQ(db.groups[0].categoryIndices, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(db.groups[1].name, "");
    EXPECT_EQ(db.groups[1].color, 0x38E8FFu);
    EXPECT_TRUE(db.groups[1].categoryIndices.empty());
    EXPECT_EQ(db.groups[2].id, 0);
    EXPECT_EQ(db.groups[2].color, 0x38E8FFu);

    ASSERT_EQ(db.categories.size(), 3u);
    const Category& first = db.categories[0];
    EXPECT_EQ(first.groupIndex, 0);
    EXPECT_EQ(first.source, kSourceMapGenie);
    EXPECT_EQ(first.color, 0xFF8800u);  // the group's colour when absent
    EXPECT_EQ(first.iconRect, (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(first.total, 1);
    EXPECT_EQ(db.categories[1].name, "");
    EXPECT_EQ(db.categories[1].color, 0xFF8800u);                      // no digit: the default
    EXPECT_EQ(db.categories[1].iconRect, (std::array<int32_t, 4>{}));  // three numbers
    EXPECT_EQ(db.categories[2].id, -2);
    EXPECT_EQ(db.categories[2].color, 0x123456u);
    EXPECT_EQ(db.categories[2].iconRect, (std::array<int32_t, 4>{1, 0, 3, -4}));

    ASSERT_EQ(db.regions.size(), 1u);
    EXPECT_EQ(db.regions[0].displayName, u"Harbour");
    EXPECT_EQ(db.regions[0].tx, 0.5);
    EXPECT_EQ(db.regions[0].ty, 0.0);

    ASSERT_EQ(db.markers.size(), 3u);
    const Marker& m = db.markers[0];
    EXPECT_EQ(m.key, "mg:1");
    EXPECT_EQ(m.categoryIndex, 0);
    EXPECT_EQ(m.displayTitle, u"Hidden PACKAGE 藏身处");
    EXPECT_EQ(m.titleLower, "hidden package 藏身处");
    EXPECT_EQ(m.displayDesc, u"Under the bridge");
    EXPECT_TRUE(m.localTitle.empty());
    EXPECT_EQ(m.tx, 0.25);
    EXPECT_EQ(m.ty, 0.75);
    EXPECT_EQ(m.wx, -120.5);
    EXPECT_EQ(m.wy, 33.0);
    // Numbers written as strings read as absent; a non-object element is a default marker.
    EXPECT_EQ(db.markers[1].key, "mg:0");
    EXPECT_EQ(db.markers[1].catId, 0);
    EXPECT_EQ(db.markers[1].title, "");
    EXPECT_EQ(db.markers[1].wx, 0.0);
    EXPECT_EQ(db.markers[2].key, "mg:0");
    EXPECT_EQ(db.markers[2].categoryIndex, -1);
    EXPECT_TRUE(db.loaded);
}

TEST(MarkerDatabase, KeysCategoriesAndCounts) {
    const MarkerDatabase db = parsed(R"({
        "groups": [{"categories": [{"id": 5, "name": "first"}, {"id": 5, "name": "second"}]}],
        "markers": [
            {"id": -5, "catId": 5}, {"id": 12.9, "catId": 5}, {"id": -0.5, "catId": 6},
            {"id": 12, "catId": 5}
        ]
    })",
                                     kSourceGamersky, KeySet{"gs:12", "mg:-5"});
    ASSERT_EQ(db.markers.size(), 4u);
    EXPECT_EQ(db.markers[0].key, "gs:-5");
    EXPECT_EQ(db.markers[1].key, "gs:12");
    EXPECT_EQ(db.markers[2].key, "gs:0");
    // A catId that names no category: listed, but in no category's total.
    EXPECT_EQ(db.markers[2].categoryIndex, -1);
    // Of two categories with one id the later one takes the markers.
    EXPECT_EQ(db.markers[0].categoryIndex, 1);
    EXPECT_EQ(db.categories[0].total, 0);
    EXPECT_EQ(db.categories[1].total, 3);
    // Two markers share "gs:12"; both count as collected. "mg:-5" is another source's key.
    EXPECT_EQ(db.categories[1].collected, 2);
}

TEST(MarkerDatabase, IdsBeyondTheirIntegerTypeSaturate) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        double number;
        int64_t id;
        int32_t id32;
    };
    const Case cases[] = {
        {12.9, 12, 12},
        {-12.9, -12, -12},
        {4294967297.0, 4294967297, 1},                // low 32 bits kept
        {2147483648.0, 2147483648, -2147483647 - 1},  // two's complement
        {1e30, kMax, -1},
        {-1e30, kMin, 0},
        {9223372036854775808.0, kMax, -1},
        {std::numeric_limits<double>::infinity(), kMax, -1},
        {-std::numeric_limits<double>::infinity(), kMin, 0},
        {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idFromNumber(c.number), c.id) << c.number;
        EXPECT_EQ(id32FromNumber(c.number), c.id32) << c.number;
    }
    const MarkerDatabase db = parsed(R"({
        "groups": [{"categories": [{"id": 1e300}]}],
        "markers": [{"id": 1e300, "catId": 1e300}, {"id": -1e300}, {"id": -nan}]
    })");
    EXPECT_EQ(db.markers[0].key, "mg:9223372036854775807");
    EXPECT_EQ(db.markers[0].categoryIndex, 0);
    EXPECT_EQ(db.markers[1].key, "mg:-9223372036854775808");
    EXPECT_EQ(db.markers[2].key, "mg:0");
}

TEST(MarkerDatabase, ParseColor) {
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"#ff8800", 0xFF8800},
        {"ff8800", 0xFF8800},
        {"#", 0xABCDEF},
        {"#zz", 0xABCDEF},
        {"", 0xABCDEF},
        {"#1ff8800", 0xFF8800},
        {"#FF8800", 0xFF8800},
        {" 0x12", 0x12},
        {"##12", 0xABCDEF},
        {"12zz", 0x12},
        {"#123456789abc", 0x789ABC},
        {"#fffffffffffffffffff", 0xFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseColor(c.text, 0xABCDEF), c.expected) << c.text;
    }
}

TEST(MarkerDatabase, TextsThatAreNotAnObjectFailAndLeaveItEmpty) {
    for (const char* text : {"", "   ", "[1, 2]", "\"groups\"", "{\"groups\": [", "nonsense"}) {
        MarkerDatabase db;
        db.markers.emplace_back();
        db.loaded = true;
        EXPECT_FALSE(db.parse(text, kSourceMapGenie, {})) << text;
        EXPECT_FALSE(db.loaded);
        EXPECT_TRUE(db.markers.empty());
        EXPECT_EQ(db.source, kSourceMapGenie);
    }
}

TEST(MarkerDatabase, AcceptsExactlyWhatTheJsonReaderReadsAsAnObject) {
    const auto nested = [](int levels) {
        return std::string(static_cast<size_t>(levels), '[') +
               std::string(static_cast<size_t>(levels), ']');
    };
    const std::string texts[] = {
        "{}",
        " \t\r\n{ } trailing words",
        "\xEF\xBB\xBF{\"markers\":[]}",
        "\xEF\xBB\xBF",
        "{",
        "{\"markers\":[{}],}",
        "{\"markers\":[{},]}",
        "{\"markers\":[{}] \"groups\":[]}",
        "{\"markers\":[{\"id\":1}",
        "{\"markers\":[{\"id\":1}],\"groups\":[{\"name\":\"x\"]}",
        "{\"markers\":[{\"id\":1}],\"tail\":tru}",
        "{\"markers\":[{\"id\":1}],",
        "{\"markers\":{},\"markers\":5}",
        "{\"a\":" + nested(kMaxJsonDepth - 1) + "}",
        "{\"a\":" + nested(kMaxJsonDepth) + "}",
        "{\"markers\":" + nested(kMaxJsonDepth - 1) + "}",
        "{\"markers\":" + nested(kMaxJsonDepth) + "}",
        "{\"markers\":[{\"x\":" + nested(kMaxJsonDepth - 3) + "}]}",
        "{\"markers\":[{\"x\":" + nested(kMaxJsonDepth - 2) + "}]}",
        "{\"groups\":[{\"categories\":[{\"iconRect\":" + nested(kMaxJsonDepth - 5) + "}]}]}",
        "{\"groups\":[{\"categories\":[{\"iconRect\":" + nested(kMaxJsonDepth - 4) + "}]}]}",
        "{\"groups\":[{\"x\":" + nested(kMaxJsonDepth - 3) + "}]}",
        "{\"groups\":[{\"x\":" + nested(kMaxJsonDepth - 2) + "}]}",
        "{\"regions\":[" + nested(kMaxJsonDepth - 2) + "]}",
        "{\"regions\":[" + nested(kMaxJsonDepth - 1) + "]}",
        "{\"markers\":[{\"title\":{\"a\":" + nested(kMaxJsonDepth - 4) + "}}]}",
        "{\"markers\":[{\"title\":{\"a\":" + nested(kMaxJsonDepth - 3) + "}}]}",
        "{\"regions\":[{\"name\":\"a\",\"tx\":1e}]}",
        "{\"groups\":[{\"categories\":[{\"iconRect\":[1,2,3,4,-]}]}]}",
    };
    for (const std::string& text : texts) {
        JsonValue root;
        const bool expected = parseJson(text, root) && root.kind == JsonKind::Object;
        MarkerDatabase db;
        EXPECT_EQ(db.parse(text, kSourceMapGenie, {}), expected) << text.substr(0, 80);
    }
}

TEST(MarkerDatabase, MemberOrderAndDuplicateMembers) {
    // Markers before the groups still find their categories; of two "markers" the last counts.
    const MarkerDatabase db = parsed(R"({
        "markers": [{"id": 1, "catId": 9}],
        "groups": [{"categories": [{"id": 1}]}],
        "markers": [{"id": 2, "catId": 7}, {"id": 3, "catId": 1}],
        "groups": [{"categories": [{"id": 7}, {"id": 1}]}]
    })");
    ASSERT_EQ(db.markers.size(), 2u);
    EXPECT_EQ(db.markers[0].key, "mg:2");
    EXPECT_EQ(db.markers[0].categoryIndex, 0);
    EXPECT_EQ(db.markers[1].categoryIndex, 1);
    EXPECT_EQ(db.categories[1].total, 1);
    EXPECT_TRUE(parsed(R"({"markers": [{"id": 1}], "markers": {"id": 1}})").markers.empty());

    // Inside a record too the last member wins, of the wrong kind it counts as absent, and a
    // group's colour reaches its categories wherever it stands in the group.
    const MarkerDatabase inner = parsed(R"({
        "groups": [{"categories": [{"id": 1}], "color": "#112233",
                    "categories": [{"id": 2, "iconRect": [1, 2, 3, 4], "iconRect": [5, 6, 7, 8],
                                    "name": "x", "name": 3}]}],
        "markers": [{"id": 7, "title": "first", "title": 5, "tx": 0.5, "tx": "0.7", "id": 8}]
    })");
    ASSERT_EQ(inner.categories.size(), 1u);
    EXPECT_EQ(inner.categories[0].id, 2);
    EXPECT_EQ(inner.categories[0].color, 0x112233u);
    EXPECT_EQ(inner.categories[0].iconRect, (std::array<int32_t, 4>{5, 6, 7, 8}));
    EXPECT_EQ(inner.categories[0].name, "");
    ASSERT_EQ(inner.markers.size(), 1u);
    EXPECT_EQ(inner.markers[0].key, "mg:8");
    EXPECT_EQ(inner.markers[0].title, "");
    EXPECT_EQ(inner.markers[0].tx, 0.0);
}

// Records beyond the limits are read over: what came before them loads, the rest of the file
// (here the groups after the markers) still counts, and a broken text is still broken.
TEST(MarkerDatabase, RecordsBeyondTheLimitsAreDropped) {
    MarkerLimits limits;
    limits.markers = 3;
    limits.groups = 2;
    limits.categories = 3;
    limits.regions = 1;
    MarkerDatabase db;
    ASSERT_TRUE(db.parse(R"({
        "markers": [{"id": 1, "catId": 10}, {"id": 2}, {"id": 3, "catId": 21}, {"id": 4},
                    {"id": 5, "title": ["far", {"too": "deep"}]}],
        "regions": [{"tx": 1}, {"name": "Harbour"}, {"name": "Docks"}],
        "groups": [
            {"id": 1, "categories": [{"id": 10}, {"id": 11}]},
            {"id": 2, "categories": [{"id": 20}, {"id": 21}, {"id": 22}]},
            {"id": 3, "categories": [{"id": 30}]}
        ]
    })",
                         kSourceMapGenie, {}, limits));
    EXPECT_TRUE(db.cut);
    ASSERT_EQ(db.markers.size(), 3u);
    EXPECT_EQ(db.markers[2].key, "mg:3");
    ASSERT_EQ(db.groups.size(), 2u);
    ASSERT_EQ(db.categories.size(), 3u);
    EXPECT_EQ(db.groups[1].categoryIndices, (std::vector<int32_t>{2}));
    EXPECT_EQ(db.categories[2].id, 20);
    EXPECT_EQ(db.markers[0].categoryIndex, 0);
    EXPECT_EQ(db.markers[2].categoryIndex, -1);  // its category was beyond the limit
    ASSERT_EQ(db.regions.size(), 1u);            // an unnamed region is none
    EXPECT_EQ(db.regions[0].name, "Harbour");

    EXPECT_TRUE(
        db.parse(R"({"markers": [{"id": 1}, {"id": 2}, {"id": 3}]})", kSourceMapGenie, {}, limits));
    EXPECT_FALSE(db.cut);
    EXPECT_FALSE(db.parse(R"({"markers": [{}, {}, {}, {"id": }]})", kSourceMapGenie, {}, limits));
    EXPECT_FALSE(db.parse(
        "{\"markers\": [{}, {}, {}, " + std::string(300, '[') + std::string(300, ']') + "]}",
        kSourceMapGenie, {}, limits));
}

// A crafted file of empty records once made the load take all memory: with the shipped limits
// it loads what fits and says so once.
TEST(MarkerDatabase, AFileBeyondTheLimitsLogsOneLine) {
    const size_t groups = MarkerLimits{}.groups + 5;
    std::string text = "{\"groups\":[{}";
    text.reserve(groups * 3 + 16);
    for (size_t i = 1; i < groups; ++i) {
        text += ",{}";
    }
    text += "]}";
    testing::ScratchFolder folder;
    const auto path = folder / "mapgenie.json";
    testing::writeFile(path, text);
    LogCapture log;
    MarkerDatabase db;
    ASSERT_TRUE(db.loadFile(path, kSourceMapGenie, {}));
    EXPECT_EQ(db.groups.size(), MarkerLimits{}.groups);
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_EQ(log.messages()[0],
              "Data file cut at the load limits (2000000 markers, 100000 groups, 100000 "
              "categories, 100000 regions at most): " +
                  path.string());
    EXPECT_EQ(log.messages()[1],
              "Loaded MapGenie(EN): 100000 groups, 0 categories, 0 markers, 0 regions");
}

TEST(MarkerDatabase, LoadFileLogsWhatHappened) {
    testing::ScratchFolder folder;
    LogCapture log;
    MarkerDatabase db;

    const auto missing = folder / "none.json";
    EXPECT_FALSE(db.loadFile(missing, kSourceGamersky, {}));
    const auto broken = folder / "broken.json";
    testing::writeFile(broken, "{\"groups\": [}");
    EXPECT_FALSE(db.loadFile(broken, kSourceGamersky, {}));
    const auto good = std::filesystem::path(KMAP_FIXTURES) / "markers" / "mapgenie_small.json";
    EXPECT_TRUE(db.loadFile(good, kSourceMapGenie, {}));

    ASSERT_EQ(log.messages().size(), 3u);
    EXPECT_EQ(log.messages()[0], "Data file not found: " + missing.string());
    EXPECT_EQ(log.messages()[1], "Failed to parse JSON: " + broken.string());
    EXPECT_EQ(log.messages()[2],
              "Loaded MapGenie(EN): 2 groups, 3 categories, 3 markers, 1 regions");
    EXPECT_TRUE(db.loaded);
}

}  // namespace
}  // namespace kmap
