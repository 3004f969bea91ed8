#include "model/search.h"

#include <gtest/gtest.h>

#include "platform/utf.h"
#include "model/menu_list.h"
#include "../ui/ui_fixture.h"

namespace kmap {
namespace {

// A marker with the texts the search looks at; titleLower as the loader makes it.
MarkerRef addSearchable(OverlayState& state, int32_t source, std::string title, double wx,
                        double wy, int32_t category = 0, std::string desc = "") {
    const MarkerRef ref = test::addMarker(state, source, wx, wy, category, toWide(title));
    Marker& marker = state.markers.databaseOf(source).markers[static_cast<size_t>(ref.index)];
    marker.title = title;
    marker.titleLower = title;
    for (char& c : marker.titleLower) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    marker.desc = std::move(desc);
    return ref;
}

std::vector<MarkerRef> search(const OverlayState& state, std::u16string_view query,
                              std::u16string_view locale = u"", bool hideCollected = false,
                              DataSource source = DataSource::Both) {
    std::vector<MarkerRef> out{MarkerRef{0, 99}};  // cleared first
    searchMarkers(state.markers, source, query, hideCollected, 0.0, 0.0, kSearchResultLimit, locale,
                  out);
    return out;
}

TEST(SearchMarkers, ScoresRankAheadOfDistance) {
    auto state = test::makeState();
    state->markers.databaseOf(kSourceMapGenie).categories[0].name = "Bank Vaults";
    const MarkerRef inDesc =
        addSearchable(*state, kSourceMapGenie, "Kiosk", 1, 0, 1, "Behind the BANK counter");
    const MarkerRef inCategory = addSearchable(*state, kSourceMapGenie, "Safe", 20, 0);
    const MarkerRef inTitle = addSearchable(*state, kSourceMapGenie, "Old Bank", 30, 0, 1);
    const MarkerRef atStart = addSearchable(*state, kSourceMapGenie, "Bank Tower", 40, 0, 1);
    addSearchable(*state, kSourceMapGenie, "Harbour", 0, 0, 1, "Nothing here");
    // The query is lowered (A-Z only) and matched against the lowered UTF-8 texts.
    // Within score 2 the nearer marker comes first, whichever text matched.
    EXPECT_EQ(search(*state, u"BANK"),
              (std::vector<MarkerRef>{atStart, inCategory, inTitle, inDesc}));
}

TEST(SearchMarkers, TiesGoToTheNearerMarkerAndTheListStopsAt120) {
    auto state = test::makeState();
    std::vector<MarkerRef> expected;
    // Stored far to near, so the order must come from the distances.
    for (int i = 150; i > 0; --i) {
        const MarkerRef ref =
            addSearchable(*state, i % 2 == 0 ? kSourceGamersky : kSourceMapGenie, "Cache", i, 0);
        if (i <= 120) {
            expected.insert(expected.begin(), ref);
        }
    }
    EXPECT_EQ(search(*state, u"cache"), expected);
}

TEST(SearchMarkers, WhichMarkersTakePart) {
    auto state = test::makeState();
    const MarkerRef gamersky = addSearchable(*state, kSourceGamersky, "收藏卡 1", 5, 0);
    const MarkerRef collected = addSearchable(*state, kSourceMapGenie, "Card 2", 1, 0);
    const MarkerRef withoutCategory =
        addSearchable(*state, kSourceMapGenie, "Rooftop", 2, 0, -1, "a trading card");
    state->markers.progress.collected.insert(state->markers.marker(collected)->key);
    EXPECT_EQ(search(*state, u"card"), (std::vector<MarkerRef>{collected, withoutCategory}));
    EXPECT_EQ(search(*state, u"card", u"", true), (std::vector<MarkerRef>{withoutCategory}));
    // Non-ASCII queries are compared byte for byte, no language file needed.
    EXPECT_EQ(search(*state, u"收藏卡"), (std::vector<MarkerRef>{gamersky}));
    EXPECT_TRUE(search(*state, u"收藏卡", u"", false, DataSource::MapGenie).empty());
    EXPECT_TRUE(search(*state, u"").empty());
    state->markers.databaseOf(kSourceGamersky).loaded = false;
    EXPECT_TRUE(search(*state, u"收藏卡").empty());
}

TEST(SearchMarkers, DescriptionsMatchWithAsciiCaseIgnoredAnywhere) {
    struct Case {
        std::string desc;
        std::u16string_view query;
        bool matches;
    };
    const std::string filler(30, 'x');
    const Case cases[] = {
        {filler + "Vault", u"vault", true},         // at the very end
        {"Vault" + filler, u"VAULT", true},         // at the start
        {"abcdefgVAULT" + filler, u"vault", true},  // across eight-byte steps
        {"vaulx vaulT", u"vault", true},
        {"Vaul", u"vault", false},  // shorter than the query
        {filler + "V", u"v", true},
        {"room 1A" + filler, u"1a", true},
        {filler + "café", u"CAFé", true},   // the UTF-8 bytes of é as they are
        {filler + "café", u"CAFÉ", false},  // É is not lowered: no é byte for byte
        {filler + "[X", u"{x", false},      // only A-Z are lowered
        {filler + "vault", u"vaults", false},
    };
    for (const Case& c : cases) {
        auto state = test::makeState();
        addSearchable(*state, kSourceMapGenie, "Kiosk", 1, 0, -1, c.desc);
        EXPECT_EQ(search(*state, c.query).size(), c.matches ? 1u : 0u)
            << c.desc << " / " << toNarrow(c.query);
    }
}

TEST(SearchMarkers, LocalTextsAreSearchedOnlyWithALocale) {
    auto state = test::makeState();
    state->markers.databaseOf(kSourceMapGenie).categories[1].localName = u"Églises";
    const MarkerRef title = addSearchable(*state, kSourceMapGenie, "Museum", 1, 0, 0);
    state->markers.databaseOf(kSourceMapGenie).markers[0].localTitle = u"Vieux musée";
    const MarkerRef category = addSearchable(*state, kSourceMapGenie, "Chapel", 2, 0, 1);
    const MarkerRef desc = addSearchable(*state, kSourceMapGenie, "Yard", 3, 0, 0);
    state->markers.databaseOf(kSourceMapGenie).markers[2].localDesc = u"Derrière le MUSÉE";
    const MarkerRef start = addSearchable(*state, kSourceMapGenie, "Tower", 4, 0, 0);
    state->markers.databaseOf(kSourceMapGenie).markers[3].localTitle = u"Musée de la tour";

    // An accented capital matches the plain letters of the local texts, case and accents
    // ignored; the UTF-8 titles ("museum") do not contain "musÉe" byte for byte.
    EXPECT_EQ(search(*state, u"MUSÉE", u"fr-FR"), (std::vector<MarkerRef>{start, title, desc}));
    EXPECT_EQ(search(*state, u"EGLISE", u"fr-FR"), (std::vector<MarkerRef>{category}));
    // Without a language file only the UTF-8 texts count.
    EXPECT_TRUE(search(*state, u"MUSÉE").empty());
    EXPECT_TRUE(search(*state, u"EGLISE").empty());
}

// The hits of one database through its packed texts and through its records only.
void expectPackedEqualsRecords(const MarkerDatabase& database, std::string_view query) {
    SearchContext context;
    context.query = query;
    std::vector<SearchHit> packed;
    matchMarkers(database, context, packed);
    MarkerDatabase records = database;
    records.searchText = MarkerSearchText();
    std::vector<SearchHit> expected;
    matchMarkers(records, context, expected);
    ASSERT_EQ(packed.size(), expected.size()) << query;
    for (size_t i = 0; i < packed.size(); ++i) {
        EXPECT_EQ(packed[i].index, expected[i].index) << query;
        EXPECT_EQ(packed[i].score, expected[i].score) << query << " at " << packed[i].index;
    }
}

TEST(SearchMarkers, PackedTextsGiveWhatTheRecordsGive) {
    auto state = test::makeState();
    state->markers.databaseOf(kSourceMapGenie).categories[0].name = "Cab Ranks";
    // Texts of a few letters, so that queries match often, at every offset and across the ends
    // of titles and descriptions (which must not count); some texts empty, some long enough to
    // take several sixteen-byte steps.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    auto text = [&next](uint32_t longest) {
        static const char letters[] = "abcAB ";
        std::string made(next(longest + 1), ' ');
        for (char& c : made) {
            c = letters[next(6)];
        }
        return made;
    };
    for (int i = 0; i < 400; ++i) {
        addSearchable(*state, kSourceMapGenie, text(i % 7 == 0 ? 40 : 6), i, 0,
                      static_cast<int32_t>(next(3)) - 1, text(i % 5 == 0 ? 70 : 5));
    }
    MarkerDatabase& database = state->markers.databaseOf(kSourceMapGenie);
    database.indexSearchText();
    ASSERT_EQ(database.searchText.markerCount(), 400u);
    const std::string_view queries[] = {
        "a", "b ", "cab", "bca", "ab ab", "cab ranks", "aaaa", "abcabcabcabcabcabc", "z"};
    for (std::string_view query : queries) {
        expectPackedEqualsRecords(database, query);
    }
    // Markers added after the packing are searched through their records.
    addSearchable(*state, kSourceMapGenie, "abc", 500, 0, -1, "cab");
    addSearchable(*state, kSourceMapGenie, "x", 501, 0, -1, "AB");
    for (std::string_view query : queries) {
        expectPackedEqualsRecords(database, query);
    }
}

TEST(SearchMarkers, AReloadPacksTheNewTexts) {
    auto state = test::makeState();
    MarkerDatabase& database = state->markers.databaseOf(kSourceMapGenie);
    auto load = [&](std::string_view markers) {
        const std::string text = R"({"groups":[{"id":1,"name":"G","categories":[{"id":7,)"
                                 R"("name":"Sights"}]}],"markers":[)" +
                                 std::string(markers) + "]}";
        ASSERT_TRUE(database.parse(text, kSourceMapGenie, {}));
    };
    load(R"({"id":1,"catId":7,"title":"Card Shop","desc":"x"},)"
         R"({"id":2,"catId":7,"title":"Pier","desc":"Behind the CARD stand"})");
    EXPECT_EQ(search(*state, u"card", u"", false, DataSource::MapGenie),
              (std::vector<MarkerRef>{{kSourceMapGenie, 0}, {kSourceMapGenie, 1}}));
    load(R"({"id":3,"catId":7,"title":"Mural","desc":""})");
    EXPECT_EQ(database.searchText.markerCount(), 1u);
    EXPECT_TRUE(search(*state, u"card", u"", false, DataSource::MapGenie).empty());
    EXPECT_EQ(search(*state, u"MURAL", u"", false, DataSource::MapGenie),
              (std::vector<MarkerRef>{{kSourceMapGenie, 0}}));
    EXPECT_EQ(search(*state, u"sights", u"", false, DataSource::MapGenie),
              (std::vector<MarkerRef>{{kSourceMapGenie, 0}}));
}

TEST(SearchMarkers, RunsFromTheMenuOnlyWhenDirty) {
    auto state = test::makeState();
    state->menuTab = MenuTab::Search;
    state->searchText = u"card";
    state->searchDirty = true;
    // Equal scores: the ranking distance ignores the world offset that the rows display.
    state->settings.offset_wx = 500.0;
    const MarkerRef far = addSearchable(*state, kSourceMapGenie, "Card far", -300, 0);
    const MarkerRef near = addSearchable(*state, kSourceMapGenie, "Card near", -100, 0);
    PlayerState player;
    player.valid = true;
    buildMenuRows(*state, player);
    EXPECT_FALSE(state->searchDirty);
    EXPECT_EQ(state->searchResults, (std::vector<MarkerRef>{near, far}));
    ASSERT_EQ(state->menuRows.size(), 2u);
    EXPECT_EQ(state->menuRows[0].kind, RowKind::ResultRow);
    EXPECT_EQ(state->menuRows[0].marker, near);

    // A new marker is not found until something marks the search dirty again.
    const MarkerRef later = addSearchable(*state, kSourceMapGenie, "Card later", 0, 0);
    buildMenuRows(*state, player);
    EXPECT_EQ(state->searchResults.size(), 2u);
    state->searchDirty = true;
    buildMenuRows(*state, player);
    EXPECT_EQ(state->searchResults.front(), later);

    // Other tabs never search.
    state->menuTab = MenuTab::Filters;
    state->searchDirty = true;
    buildMenuRows(*state, player);
    EXPECT_TRUE(state->searchDirty);
}

}  // namespace
}  // namespace kmap
