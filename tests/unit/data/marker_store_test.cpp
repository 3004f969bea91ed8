#include <gtest/gtest.h>

#include <string>

#include "data/marker_store.h"
#include "marker_test_support.h"

namespace kmap {
namespace {

using testing::LogCapture;
using testing::ScratchFolder;
using testing::writeFile;

// A plug-in folder with the small fixtures copied in as its data files.
void copyFixture(const ScratchFolder& folder, std::string_view from, std::string_view to) {
    writeFile(folder / "data" / to, testing::fixture(from));
}

TEST(MarkerStore, BothDataFilesMissing) {
    ScratchFolder folder;
    LogCapture log;
    MarkerStore store;
    EXPECT_FALSE(store.loadAll(folder.path()));
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_EQ(log.messages()[0],
              "Data file not found: " + (folder / "data" / "gamersky.json").string());
    EXPECT_EQ(log.messages()[1],
              "Data file not found: " + (folder / "data" / "mapgenie.json").string());
    for (const MarkerDatabase& db : store.databases) {
        EXPECT_FALSE(db.loaded);
        EXPECT_TRUE(db.groups.empty() && db.categories.empty() && db.markers.empty());
    }
    EXPECT_EQ(store.progress.path, folder / "progress.json");
}

TEST(MarkerStore, LoadsBothSourcesWithTheirProgress) {
    ScratchFolder folder;
    copyFixture(folder, "gamersky_small.json", "gamersky.json");
    copyFixture(folder, "mapgenie_small.json", "mapgenie.json");
    writeFile(folder / "progress.json", R"({"collected":["gs:-5","mg:100","mg:101","mg:999"]})");
    LogCapture log;
    MarkerStore store;
    ASSERT_TRUE(store.loadAll(folder.path()));
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_EQ(log.messages()[0],
              "Loaded Gamersky(ZH): 1 groups, 2 categories, 3 markers, 1 regions");
    EXPECT_EQ(log.messages()[1],
              "Loaded MapGenie(EN): 2 groups, 3 categories, 3 markers, 1 regions");

    const MarkerDatabase& gs = store.databases[0];
    EXPECT_EQ(gs.source, kSourceGamersky);
    ASSERT_EQ(gs.markers.size(), 3u);
    EXPECT_EQ(gs.markers[0].key, "gs:-5");
    EXPECT_EQ(gs.markers[0].displayTitle, u"藏身处 1");
    EXPECT_EQ(gs.markers[1].key, "gs:12");
    EXPECT_EQ(gs.categories[0].collected, 1);
    EXPECT_EQ(gs.categories[0].color, 0xC04040u);
    EXPECT_TRUE(gs.categories[0].visible);  // the core preset ran
    EXPECT_FALSE(gs.categories[1].visible);

    const MarkerDatabase& mg = store.databases[1];
    EXPECT_EQ(mg.categories[0].collected, 1);
    EXPECT_EQ(mg.categories[1].collected, 1);
    EXPECT_EQ(mg.categories[2].collected, 0);
    EXPECT_EQ(mg.categories[1].color, 0x00FF00u);
    // A key of no loaded marker stays in the set.
    EXPECT_TRUE(store.progress.isCollected("mg:999"));
}

TEST(MarkerStore, OneDataFileIsEnough) {
    ScratchFolder folder;
    copyFixture(folder, "mapgenie_small.json", "mapgenie.json");
    MarkerStore store;
    ASSERT_TRUE(store.loadAll(folder.path()));
    EXPECT_FALSE(store.databases[0].loaded);
    EXPECT_TRUE(store.databases[1].loaded);
    setAllVisible(store.databases[1], true);
    std::vector<NearbyMarker> rows;
    store.nearbyUncollected(DataSource::Both, 0, 0, 1e9, 100, rows);
    ASSERT_EQ(rows.size(), 3u);
    for (const NearbyMarker& row : rows) {
        EXPECT_EQ(row.key.substr(0, 3), "mg:");
    }
}

TEST(MarkerStore, MarkerAndCategoryLookups) {
    MarkerStore store;
    ASSERT_TRUE(
        store.databases[0].parse(testing::fixture("gamersky_small.json"), kSourceGamersky, {}));
    ASSERT_TRUE(
        store.databases[1].parse(testing::fixture("mapgenie_small.json"), kSourceMapGenie, {}));
    EXPECT_EQ(store.marker({kSourceMapGenie, 2})->key, "mg:102");
    EXPECT_EQ(store.marker({kSourceGamersky, 0})->key, "gs:-5");
    EXPECT_EQ(store.marker({7, 0})->key, "gs:-5");  // any source but 1 is Gamersky
    EXPECT_EQ(store.marker({kSourceMapGenie, 3}), nullptr);
    EXPECT_EQ(store.marker({kSourceMapGenie, -1}), nullptr);
    EXPECT_EQ(store.categoryOf({kSourceMapGenie, 1})->name, "Spray Tag");
    EXPECT_EQ(store.categoryOf({kSourceGamersky, 2}), nullptr);  // catId 999
    EXPECT_EQ(store.categoryOf({kSourceGamersky, 3}), nullptr);
}

TEST(MarkerStore, KeyIndexPointsAtTheFirstMarkerOfAKey) {
    MarkerStore store;
    ASSERT_TRUE(store.databases[1].parse(R"({"markers":[{"id":4},{"id":5},{"id":4.5},{"id":-4}]})",
                                         kSourceMapGenie, {}));
    ASSERT_TRUE(store.databases[0].parse(R"({"markers":[{"id":4}]})", kSourceGamersky, {}));
    store.buildKeyIndex();
    EXPECT_EQ(store.keyIndex.size(), 4u);
    EXPECT_EQ(store.keyIndex.at("mg:4"), (MarkerRef{kSourceMapGenie, 0}));
    EXPECT_EQ(store.keyIndex.at("mg:-4"), (MarkerRef{kSourceMapGenie, 3}));
    EXPECT_EQ(store.keyIndex.at("gs:4"), (MarkerRef{kSourceGamersky, 0}));
}

class MarkerTexts : public ::testing::Test {
protected:
    void SetUp() override {
        copyFixture(folder, "mapgenie_small.json", "mapgenie.json");
        copyFixture(folder, "gamersky_small.json", "gamersky.json");
        copyFixture(folder, "markers.fr.json", "markers.fr.json");
        copyFixture(folder, "markers.de.json", "markers.de.json");
        ASSERT_TRUE(store.loadAll(folder.path()));
    }
    const MarkerDatabase& mg() const { return store.databases[1]; }
    std::filesystem::path data() const { return folder / "data"; }

    ScratchFolder folder;
    MarkerStore store;
};

TEST_F(MarkerTexts, AppliesGroupsCategoriesAndMarkers) {
    ASSERT_TRUE(store.applyMarkerTexts(data(), "fr"));
    EXPECT_EQ(mg().groups[0].localName, u"Objets à collectionner");
    EXPECT_EQ(mg().groups[1].localName, u"");  // not a string
    EXPECT_EQ(mg().categories[0].localName, u"Paquet caché");
    EXPECT_EQ(mg().categories[1].localName, u"");
    EXPECT_EQ(mg().markers[0].localTitle, u"Paquet 1");
    EXPECT_EQ(mg().markers[0].localDesc, u"Sous le pont");
    EXPECT_EQ(mg().markers[1].localTitle, u"Tag 1 (fr)");
    EXPECT_EQ(mg().markers[1].localDesc, u"");
    EXPECT_EQ(mg().markers[2].localTitle, u"");  // not an object
    EXPECT_EQ(shownName(mg().markers[0].localTitle, mg().markers[0].displayTitle), u"Paquet 1");
    EXPECT_EQ(shownName(mg().markers[2].localTitle, mg().markers[2].displayTitle), u"Gun Shop");
    // Gamersky data are never given local texts.
    EXPECT_TRUE(store.databases[0].groups[0].localName.empty());
}

TEST_F(MarkerTexts, AMarkersArrayChangesNoMarkerButTheRestApplies) {
    ASSERT_TRUE(store.applyMarkerTexts(data(), "fr"));
    ASSERT_TRUE(store.applyMarkerTexts(data(), "de"));
    EXPECT_EQ(mg().groups[0].localName, u"Sammelobjekte");
    EXPECT_EQ(mg().categories[0].localName, u"");  // the French text is gone
    EXPECT_EQ(mg().categories[1].localName, u"Graffiti");
    for (const Marker& marker : mg().markers) {
        EXPECT_TRUE(marker.localTitle.empty() && marker.localDesc.empty()) << marker.key;
    }
}

TEST_F(MarkerTexts, ALanguageWithoutATextFileClearsTheTexts) {
    ASSERT_TRUE(store.applyMarkerTexts(data(), "fr"));
    LogCapture log;
    // No file, no code, and codes that would name a file outside the data folder.
    for (const char* code : {"es", "", "../data/markers.fr", "fr.json", "fr/..", "C:fr"}) {
        ASSERT_TRUE(store.applyMarkerTexts(data(), "fr"));
        EXPECT_FALSE(store.applyMarkerTexts(data(), code)) << code;
        EXPECT_TRUE(mg().groups[0].localName.empty()) << code;
        EXPECT_TRUE(mg().categories[0].localName.empty()) << code;
        EXPECT_TRUE(mg().markers[0].localTitle.empty()) << code;
        EXPECT_TRUE(mg().markers[0].localDesc.empty()) << code;
    }
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(MarkerTexts, ABrokenTextFileIsReportedAndShowsTheFileTexts) {
    writeFile(data() / "markers.pt-BR.json", R"({"groups":{"Collectibles":"Colecionáveis"})");
    writeFile(data() / "markers.it.json", R"(["groups"])");
    ASSERT_TRUE(store.applyMarkerTexts(data(), "fr"));
    LogCapture log;
    EXPECT_FALSE(store.applyMarkerTexts(data(), "pt-BR"));
    EXPECT_FALSE(store.applyMarkerTexts(data(), "it"));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Failed to parse JSON: markers.pt-BR.json",
                                                        "Failed to parse JSON: markers.it.json"}));
    EXPECT_TRUE(mg().groups[0].localName.empty());
}

}  // namespace
}  // namespace kmap
