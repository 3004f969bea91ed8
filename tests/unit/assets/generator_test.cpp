// The sample generator: the committed sample is what it writes on this platform too, and the
// big world for benchmarks keeps the sample's shape.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "data/marker_database.h"
#include "game/game_item_catalog.h"
#include "outputs.h"
#include "platform/files.h"
#include "worlddata/world_data.h"

namespace kmap::worldgen {
namespace {

TEST(Generator, WritesExactlyTheCommittedSample) {
    const auto files =
        sampleFiles(generateSample(1.0), "assets/KarvonaMap/", "standin/data/world.txt");
    EXPECT_EQ(files.size(), 11u);
    for (const OutputFile& f : files) {
        const auto committed =
            platform::readWholeFile(std::filesystem::path(KMAP_SOURCE_DIR) / f.path);
        ASSERT_TRUE(committed) << f.path;
        EXPECT_TRUE(*committed == f.bytes) << f.path << " differs from the generator's output";
    }
}

TEST(Generator, BigWorldScalesEverySourceAndStaysConsistent) {
    const Sample s = generateSample(3.0);
    const auto files = sampleFiles(s, "", "world.txt");
    auto text = [&](const std::string& path) -> const std::string& {
        for (const OutputFile& f : files) {
            if (f.path == path) {
                return f.bytes;
            }
        }
        ADD_FAILURE() << path;
        static const std::string none;
        return none;
    };
    std::set<std::string> keys;
    for (const auto& [path, source] : {std::pair{"data/gamersky.json", kSourceGamersky},
                                       {"data/mapgenie.json", kSourceMapGenie}}) {
        MarkerDatabase db;
        ASSERT_TRUE(db.parse(text(path), source, {})) << path;
        EXPECT_GE(db.markers.size(), 4500u) << path;
        for (const Marker& m : db.markers) {
            EXPECT_GE(m.categoryIndex, 0);
            keys.insert(m.key);
        }
    }
    GameItemCatalog catalog;
    ASSERT_TRUE(catalog.parse(text("data/game_items.txt")));
    // Every item the world lists under a kind, plus the two whole-category entries.
    std::size_t listed = 0;
    for (const auto& it : s.world.items) {
        listed += it.kind != '-';
    }
    EXPECT_GE(listed, 2000u);
    EXPECT_EQ(catalog.items().size(), listed + 2);
    for (const GameItem& item : catalog.items()) {
        if (item.kind == 'c') {
            EXPECT_TRUE(keys.contains(item.name)) << item.name;
        }
    }
    const auto world = worlddata::parseWorldData(text("world.txt"));
    ASSERT_TRUE(world.world) << world.errorLine << ": " << world.error;
    EXPECT_EQ(world.world->items.size(), s.world.items.size());
}

}  // namespace
}  // namespace kmap::worldgen
