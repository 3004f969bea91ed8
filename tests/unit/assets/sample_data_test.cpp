// The shipped plug-in folder (assets/KarvonaMap) and the stand-in world that goes with it:
// everything loads through the plug-in's own readers, and the files agree with each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/json.h"
#include "data/marker_store.h"
#include "game/game_item_catalog.h"
#include "game/text_hash.h"
#include "log_capture.h"
#include "platform/files.h"
#include "png_reader.h"
#include "worlddata/world_data.h"

namespace kmap {
namespace {

namespace fs = std::filesystem;

const fs::path kPluginFolder = fs::path(KMAP_SOURCE_DIR) / "assets" / "KarvonaMap";
const fs::path kWorldFile = fs::path(KMAP_SOURCE_DIR) / "standin" / "data" / "world.txt";

std::string readText(const fs::path& path) {
    auto text = platform::readWholeFile(path);
    EXPECT_TRUE(text) << path;
    return text ? *text : std::string();
}

// Loaded once for the whole program: the files are large and never change while it runs.
struct Sample {
    MarkerStore store;
    bool loaded = false;
    GameItemCatalog catalog;
    bool catalogLoaded = false;
    worlddata::WorldParseResult world;
    std::vector<std::string> logLines;
    std::unordered_map<std::string, const Marker*> byKey;

    Sample() {
        {
            test::LogCapture log;
            loaded = store.loadAll(kPluginFolder);
            logLines = log.lines();
        }
        catalogLoaded = catalog.load(kPluginFolder / "data" / "game_items.txt");
        world = worlddata::parseWorldData(readText(kWorldFile));
        for (const auto& db : store.databases) {
            for (const Marker& m : db.markers) {
                byKey.emplace(m.key, &m);
            }
        }
    }
};

Sample& sample() {
    static Sample s;
    return s;
}

TEST(SampleData, BothSourcesLoadWithSensibleCounts) {
    Sample& s = sample();
    ASSERT_TRUE(s.loaded);
    for (const std::string& line : s.logLines) {
        EXPECT_EQ(line.find("Data file not found"), std::string::npos) << line;
        EXPECT_EQ(line.find("Failed to parse JSON"), std::string::npos) << line;
    }
    for (const MarkerDatabase& db : s.store.databases) {
        SCOPED_TRACE(db.source);
        EXPECT_TRUE(db.loaded);
        EXPECT_GE(db.markers.size(), 1500u);
        EXPECT_LE(db.markers.size(), 3000u);
        EXPECT_GE(db.groups.size(), 6u);
        EXPECT_GE(db.regions.size(), 15u);
        std::set<std::string> keys;
        for (const Marker& m : db.markers) {
            EXPECT_GE(m.categoryIndex, 0) << m.key;
            EXPECT_FALSE(m.title.empty()) << m.key;
            EXPECT_FALSE(m.desc.empty()) << m.key;
            EXPECT_TRUE(keys.insert(m.key).second) << "repeated key " << m.key;
            EXPECT_LE(std::abs(m.wx), 4000.0);
            EXPECT_LE(std::abs(m.wy), 4000.0);
            // tx/ty follow the world position (x east, y north, 8 km across).
            EXPECT_NEAR(m.tx, (m.wx + 4000.0) / 8000.0, 1e-5) << m.key;
            EXPECT_NEAR(m.ty, (4000.0 - m.wy) / 8000.0, 1e-5) << m.key;
        }
        for (const Category& c : db.categories) {
            EXPECT_GT(c.total, 0) << c.name;
            EXPECT_FALSE(c.name.empty());
        }
    }
}

std::set<std::string> visibleNames(const MarkerDatabase& db) {
    std::set<std::string> names;
    for (const Category& c : db.categories) {
        if (c.visible) {
            names.insert(c.name);
        }
    }
    return names;
}

TEST(SampleData, CorePresetShowsTheCollectiblesAndHidesTheRest) {
    const MarkerDatabase& gs = sample().store.databases[0];
    const MarkerDatabase& mg = sample().store.databases[1];
    // Every Gamersky keyword names one visible category, and nothing else is visible.
    const std::vector<std::string> keywords = {
        "藏身处",   "随机事件", "彩蛋",   "出众载具", "改款武器", "收藏卡",
        "雕塑",     "壁画",     "火烈鸟", "达布隆",   "冥想",     "广告牌",
        "水下发现", "杂志",     "Ahol",   "街头艺术", "独特歌单"};
    const auto gsVisible = visibleNames(gs);
    for (const std::string& k : keywords) {
        EXPECT_EQ(std::count_if(gsVisible.begin(), gsVisible.end(),
                                [&](const std::string& n) { return n.find(k) != n.npos; }),
                  1)
            << k;
    }
    EXPECT_EQ(gsVisible.size(), keywords.size());
    for (const char* hidden : {"ahol贴纸", "宝藏箱", "加油站", "主线任务", "特技跳跃"}) {
        EXPECT_FALSE(gsVisible.contains(hidden)) << hidden;
    }
    EXPECT_TRUE(gs.groups[0].expanded);
    EXPECT_FALSE(gs.groups[1].expanded);

    const auto mgVisible = visibleNames(mg);
    for (const char* shown : {"Trading Cards", "Safehouse", "Ammunition Store", "Bank",
                              "Treasure Chests", "Stunt Jumps", "AHOL Signs", "WAINK Antennas"}) {
        EXPECT_TRUE(mgVisible.contains(shown)) << shown;
    }
    for (const char* hidden : {"Gas Station", "Restaurant", "Story Missions", "Gang Hideouts"}) {
        EXPECT_FALSE(mgVisible.contains(hidden)) << hidden;
    }
    std::map<std::string, bool> expanded;
    for (const Group& g : mg.groups) {
        expanded[g.name] = g.expanded;
    }
    EXPECT_TRUE(expanded.at("Collectibles"));
    EXPECT_TRUE(expanded.at("Points of Interest"));
    EXPECT_FALSE(expanded.at("Treasure Hunts"));
}

TEST(SampleData, LanguageTextsCoverEveryMapGenieName) {
    MarkerStore& store = sample().store;
    for (const char* code : {"zh", "fr"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(store.applyMarkerTexts(kPluginFolder / "data", code));
        const MarkerDatabase& mg = store.databases[1];
        for (const Group& g : mg.groups) {
            EXPECT_FALSE(g.localName.empty()) << g.name;
        }
        for (const Category& c : mg.categories) {
            EXPECT_FALSE(c.localName.empty()) << c.name;
        }
        for (const Marker& m : mg.markers) {
            EXPECT_FALSE(m.localTitle.empty()) << m.key;
            EXPECT_FALSE(m.localDesc.empty()) << m.key;
        }
    }
    EXPECT_FALSE(store.applyMarkerTexts(kPluginFolder / "data", "de"));
    EXPECT_TRUE(store.databases[1].markers[0].localTitle.empty());
}

TEST(SampleData, GameItemsNameExistingMarkersAndCompletePools) {
    Sample& s = sample();
    ASSERT_TRUE(s.catalogLoaded);
    std::set<char> kinds;
    std::set<std::string> pools;
    for (const GameItem& item : s.catalog.items()) {
        kinds.insert(item.kind);
        if (std::string_view("cgktr").find(item.kind) != std::string_view::npos) {
            EXPECT_TRUE(s.byKey.contains(item.name)) << item.name;
        } else {
            pools.insert(item.name);
        }
    }
    EXPECT_EQ(kinds, (std::set<char>{'c', 'p', 's', 'n', 'g', 'k', 't', 'j', 'm', 'q', 'r'}));
    for (const std::string& pool : pools) {
        SCOPED_TRACE(pool);
        const auto* positions = s.catalog.positionPool(pool);
        const auto* counted = s.catalog.countPool(pool);
        ASSERT_TRUE(positions || counted);
        const auto& keys = positions ? *positions : counted->markers;
        for (const std::string& key : keys) {
            EXPECT_TRUE(s.byKey.contains(key)) << key;
        }
        if (counted) {
            EXPECT_EQ(counted->count, counted->markers.size());
        } else if (s.catalog.poolItemCount(pool) > 0) {
            // Finding every item of a position pool must be able to complete it.
            EXPECT_EQ(s.catalog.poolItemCount(pool), positions->size());
        }
    }
}

TEST(SampleData, WorldAgreesWithTheItemListAndTheMarkers) {
    Sample& s = sample();
    ASSERT_TRUE(s.world.world) << s.world.errorLine << ": " << s.world.error;
    const worlddata::WorldData& w = *s.world.world;
    EXPECT_EQ(w.build, 0x6af783d4u);
    EXPECT_EQ(w.inventories.size(), 3u);
    std::map<std::uint32_t, const worlddata::GameItemData*> items;
    std::set<char> kinds;
    for (const auto& it : w.items) {
        items[it.id] = &it;
        kinds.insert(it.kind);
        EXPECT_NEAR(it.z, w.heights.heightAt(it.x, it.y), 0.01) << std::hex << it.id;
    }
    EXPECT_TRUE(kinds.contains('-'));  // category members the item list does not know
    for (const GameItem& g : s.catalog.items()) {
        if (g.kind == 'n') {
            // The game's total of a whole-category entry equals its pool, so it can complete.
            const auto c = std::find_if(w.categories.begin(), w.categories.end(),
                                        [&](const auto& c) { return c.id == g.id; });
            ASSERT_NE(c, w.categories.end()) << std::hex << g.id;
            EXPECT_EQ(std::size_t(c->total), s.catalog.positionPool(g.name)->size());
            continue;
        }
        ASSERT_TRUE(items.contains(g.id)) << std::hex << g.id;
        const auto& it = *items[g.id];
        EXPECT_EQ(it.kind, g.kind);
        EXPECT_EQ(it.name, g.name);
        // A find is matched by position within 25 m (and learnt); named markers sit close too.
        std::vector<std::string> candidates = {g.name};
        if (const auto* pool = s.catalog.positionPool(g.name)) {
            candidates = *pool;
        } else if (const auto* counted = s.catalog.countPool(g.name)) {
            candidates = counted->markers;
        }
        double nearest = 1e9;
        for (const std::string& key : candidates) {
            const Marker* m = s.byKey.at(key);
            nearest = std::min(nearest, std::hypot(m->wx - it.x, m->wy - it.y));
        }
        EXPECT_LE(nearest, 25.0) << g.name;
    }
    // The blip styles the rules name are ones the game accepts.
    const std::string rules = readText(kPluginFolder / "data" / "minimap_icons.txt");
    std::set<std::uint32_t> styles, sprites;
    for (const auto& n : w.blipStyles) {
        styles.insert(n.hash);
    }
    for (const auto& n : w.blipSprites) {
        sprites.insert(n.hash);
    }
    std::set<std::string> names;
    for (const auto& db : s.store.databases) {
        for (const auto& g : db.groups) {
            names.insert(g.name);
        }
        for (const auto& c : db.categories) {
            names.insert(c.name);
        }
    }
    int ruleLines = 0;
    std::size_t at = 0;
    while (at < rules.size()) {
        std::size_t end = rules.find('\n', at);
        const std::string line = rules.substr(at, end - at);
        at = end == std::string::npos ? rules.size() : end + 1;
        if (line.empty() || line[0] == '#' || line.rfind("label ", 0) == 0) {
            continue;
        }
        const auto a = line.find(' ');
        const auto b = line.find(' ', a + 1);
        ASSERT_NE(b, std::string::npos) << line;
        EXPECT_TRUE(styles.contains(textHash(line.substr(0, a)))) << line;
        const std::string sprite = line.substr(a + 1, b - a - 1);
        EXPECT_TRUE(sprite == "-" || sprites.contains(textHash(sprite))) << line;
        EXPECT_TRUE(names.contains(line.substr(b + 1))) << line;
        ++ruleLines;
    }
    EXPECT_GE(ruleLines, 20);
    EXPECT_NE(rules.find("label k item"), std::string::npos);
}

TEST(SampleData, WorldFileIsCanonical) {
    const std::string text = readText(kWorldFile);
    const auto r = worlddata::parseWorldData(text);
    ASSERT_TRUE(r.world);
    // Only the leading comment line is not part of the canonical form.
    EXPECT_EQ(text.substr(text.find('\n') + 1), worlddata::formatWorldData(*r.world));
}

struct AtlasCase {
    const char* file;
    int source;
};

TEST(SampleData, EveryCategoryHasItsOwnIconInsideTheAtlas) {
    for (const AtlasCase c : {AtlasCase{"gamersky_atlas.png", 0}, {"mapgenie_atlas.png", 1}}) {
        SCOPED_TRACE(c.file);
        testing::RgbaImage image;
        std::string error;
        ASSERT_TRUE(testing::readPng(readText(kPluginFolder / "icons" / c.file), image, error))
            << error;
        std::set<std::vector<std::uint8_t>> icons;
        for (const Category& cat : sample().store.databases[std::size_t(c.source)].categories) {
            const auto [x, y, w, h] = cat.iconRect;
            ASSERT_GT(w, 0) << cat.name;
            ASSERT_GT(h, 0) << cat.name;
            ASSERT_LE(x + w, image.width) << cat.name;
            ASSERT_LE(y + h, image.height) << cat.name;
            ASSERT_GE(x, 0);
            ASSERT_GE(y, 0);
            std::vector<std::uint8_t> pixels;
            int opaque = 0;
            for (int py = y; py < y + h; ++py) {
                for (int px = x; px < x + w; ++px) {
                    const std::uint8_t* p = image.at(px, py);
                    pixels.insert(pixels.end(), p, p + 4);
                    opaque += p[3] == 255;
                }
            }
            EXPECT_GT(opaque, w * h / 2) << cat.name;
            EXPECT_TRUE(icons.insert(pixels).second) << cat.name << " looks like another icon";
        }
    }
}

TEST(SampleData, PngReaderRejectsADamagedAtlas) {
    std::string bytes = readText(kPluginFolder / "icons" / "mapgenie_atlas.png");
    ASSERT_GT(bytes.size(), 100u);
    bytes[bytes.size() / 2] ^= 0x40;
    testing::RgbaImage image;
    std::string error;
    EXPECT_FALSE(testing::readPng(bytes, image, error));
    EXPECT_NE(error.find("CRC"), std::string::npos) << error;
}

}  // namespace
}  // namespace kmap
