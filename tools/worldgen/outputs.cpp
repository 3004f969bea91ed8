#include "outputs.h"

#include <cstdio>
#include <map>
#include <string_view>

#include "data/json.h"
#include "icons.h"
#include "png.h"

namespace kmap::worldgen {
namespace {

using worlddata::ItemTrack;

void appendJsonString(std::string& out, std::string_view s) {
    out += quoteJsonString(s);
}

std::string fixed(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (s == "-0.0" || s == "-0.000000") {
        s.erase(0, 1);
    }
    return s;
}

double tx(double wx) {
    return (wx + kHalfSize) / (2.0 * kHalfSize);
}

double ty(double wy) {
    return (kHalfSize - wy) / (2.0 * kHalfSize);
}

IconShape shapeOfGroup(int group) {
    constexpr IconShape kShapes[] = {
        IconShape::Circle, IconShape::RoundedSquare, IconShape::Capsule, IconShape::Hexagon,
        IconShape::Shield, IconShape::Octagon,       IconShape::Square};
    return kShapes[group % 7];
}

}  // namespace

std::string markerDataJson(const OutSource& src) {
    const bool gs = src.source == Source::Gamersky;
    std::string o = "{\n  \"groups\": [\n";
    for (std::size_t g = 0; g < src.groups.size(); ++g) {
        const OutGroup& group = src.groups[g];
        o += "    {\"id\": " + std::to_string(group.id) + ", \"name\": ";
        appendJsonString(o, group.name);
        o += ", \"color\": \"" + group.color + "\", \"categories\": [\n";
        for (std::size_t k = 0; k < group.categories.size(); ++k) {
            const OutCategory& c = src.categories[std::size_t(group.categories[k])];
            o += "      {\"id\": " + std::to_string(c.id) + ", \"name\": ";
            appendJsonString(o, c.name);
            o += ", \"color\": \"" + c.color + "\", \"iconRect\": [" +
                 std::to_string(c.icon % kAtlasColumns * kIconSize) + ", " +
                 std::to_string(c.icon / kAtlasColumns * kIconSize) + ", " +
                 std::to_string(kIconSize) + ", " + std::to_string(kIconSize) + "]}";
            o += k + 1 < group.categories.size() ? ",\n" : "\n";
        }
        o += g + 1 < src.groups.size() ? "    ]},\n" : "    ]}\n";
    }
    o += "  ],\n  \"regions\": [\n";
    const auto& ds = districts();
    for (std::size_t i = 0; i < ds.size(); ++i) {
        o += "    {\"name\": ";
        appendJsonString(o, gs ? ds[i].zh : ds[i].en);
        o += ", \"tx\": " + fixed(tx(ds[i].x), 6) + ", \"ty\": " + fixed(ty(ds[i].y), 6) + "}";
        o += i + 1 < ds.size() ? ",\n" : "\n";
    }
    o += "  ],\n  \"markers\": [\n";
    for (std::size_t i = 0; i < src.markers.size(); ++i) {
        const OutMarker& m = src.markers[i];
        o += "    {\"id\": " + std::to_string(m.id) +
             ", \"catId\": " + std::to_string(src.categories[std::size_t(m.category)].id) +
             ", \"title\": ";
        appendJsonString(o, m.title);
        o += ", \"desc\": ";
        appendJsonString(o, m.desc);
        o += ", \"tx\": " + fixed(tx(m.wx), 6) + ", \"ty\": " + fixed(ty(m.wy), 6) +
             ", \"wx\": " + fixed(m.wx, 1) + ", \"wy\": " + fixed(m.wy, 1) + "}";
        o += i + 1 < src.markers.size() ? ",\n" : "\n";
    }
    o += "  ]\n}\n";
    return o;
}

// One member per group or category: its file name mapped to its local name.
template <typename Named>
void appendNameMap(std::string& o, const std::vector<Named>& list, bool zh) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        o += "    ";
        appendJsonString(o, list[i].name);
        o += ": ";
        appendJsonString(o, zh ? list[i].zh : list[i].fr);
        o += i + 1 < list.size() ? ",\n" : "\n";
    }
}

std::string markerTextsJson(const OutSource& mg, const std::string& language) {
    const bool zh = language == "zh";
    std::string o = "{\n  \"groups\": {\n";
    appendNameMap(o, mg.groups, zh);
    o += "  },\n  \"categories\": {\n";
    appendNameMap(o, mg.categories, zh);
    o += "  },\n  \"markers\": {\n";
    for (std::size_t i = 0; i < mg.markers.size(); ++i) {
        const OutMarker& m = mg.markers[i];
        o += "    \"" + std::to_string(m.id) + "\": {\"title\": ";
        appendJsonString(o, zh ? m.titleZh : m.titleFr);
        o += ", \"desc\": ";
        appendJsonString(o, zh ? m.descZh : m.descFr);
        o += i + 1 < mg.markers.size() ? "},\n" : "}\n";
    }
    o += "  }\n}\n";
    return o;
}

std::string gameItemsText(const Sample& s) {
    const auto& types = placeTypes();
    std::string o =
        "# KarvonaNativeMap game items: one line per game id (8 hex digits), its kind and the\n"
        "# marker key (kinds c g k t r) or pool name (kinds p s n j m q) it stands for.\n"
        "# Lines '= pool key' list a count pool's markers, '@ pool key' a position pool's.\n";
    std::map<std::uint32_t, std::string> names;
    for (const auto& it : s.world.items) {
        names.emplace(it.id, it.name);
    }
    char line[160];
    int lastType = -1;
    for (const Place& p : s.places) {
        if (p.gameId == 0 || p.kind == '-') {
            continue;
        }
        if (p.type != lastType) {
            o += "\n# " + std::string(types[std::size_t(p.type)].mgName) + "\n";
            lastType = p.type;
        }
        const std::string& name = names.at(p.gameId);
        std::snprintf(line, sizeof line, "%08X %c %s\n", p.gameId, p.kind, name.c_str());
        o += line;
    }
    // Categories the game counts as a whole (kind n): the id is the game's category id.
    o += "\n# Categories counted by the game\n";
    for (const auto& c : s.world.categories) {
        for (int ti = 0; ti < int(types.size()); ++ti) {
            if (types[std::size_t(ti)].kind == 'n' && c.name == types[std::size_t(ti)].mgName) {
                std::snprintf(line, sizeof line, "%08X n %s\n", c.id, types[std::size_t(ti)].id);
                o += line;
            }
        }
    }
    // Pools: position pools for p n j m q, the count pool for s.
    for (int ti = 0; ti < int(types.size()); ++ti) {
        const PlaceType& t = types[std::size_t(ti)];
        const char kind = t.kind;
        if (kind != 'p' && kind != 'n' && kind != 'j' && kind != 'm' && kind != 'q' &&
            kind != 's') {
            continue;
        }
        o += "\n# " + std::string(kind == 's' ? "Count" : "Position") + " pool " + t.id + "\n";
        const OutSource& src = t.keys == Source::Gamersky ? s.gamersky : s.mapgenie;
        for (const Place& p : s.places) {
            if (p.type != ti) {
                continue;
            }
            const int m = t.keys == Source::Gamersky ? p.gsMarker : p.mgMarker;
            o += std::string(kind == 's' ? "= " : "@ ") + t.id + " " +
                 markerKey(t.keys, src.markers[std::size_t(m)].id) + "\n";
        }
    }
    return o;
}

std::string minimapIconsText() {
    const auto& types = placeTypes();
    std::string o =
        "# Minimap blips: style, sprite ('-' for none), then the category or group name the\n"
        "# rule matches exactly. Label lines: 'label <kind> item' labels a blip with the item's\n"
        "# own game id, 'label <kind> 0x...' with a fixed label hash; '*' is every other kind.\n"
        "label k item\n"
        "label * 0x33E2E9FD\n\n";
    for (const PlaceType& t : types) {
        if (t.kind == 0 && t.mgGroup != 1) {
            continue;
        }
        const std::string rule = std::string(styleFor(t)) + " " + spriteFor(t) + " ";
        o += rule + t.mgName + "\n";
        o += rule + t.gsName + "\n";
    }
    o += "\n# Whatever else lies in these groups\n";
    o += "blip_style_collectible - Collectibles\n";
    o += "blip_style_collectible - 收藏品\n";
    o += "blip_style_treasure blip_chest Treasure Hunts\n";
    return o;
}

std::string minimapCatalogText(const Sample& s) {
    std::string o =
        "# Blip styles and sprites to show around the player when minimap_blip_catalog is on:\n"
        "# name, sprite flag, label hash.\n";
    for (const auto& n : s.world.blipStyles) {
        o += n.name + " 1 0x33E2E9FD\n";
    }
    for (const auto& n : s.world.blipSprites) {
        o += n.name + " 1\n";
    }
    return o;
}

std::string statProbeText(const Sample& s) {
    std::string o = "# Statistics to read when stat_probe is on: name, type, name hash, index.\n";
    char line[160];
    for (const auto& st : s.world.stats) {
        std::snprintf(line, sizeof line, "%s int 0x%08X 0x%08X\n", st.name.c_str(), st.nameHash,
                      st.index);
        o += line;
    }
    // The per-item statistics of a few stunt jumps and meditation spots, story owner.
    int stunts = 0;
    int spots = 0;
    for (const auto& it : s.world.items) {
        const auto key = worlddata::itemStatKey(it);
        if (!key) {
            continue;
        }
        if (it.track == ItemTrack::Completion && stunts < 4) {
            std::snprintf(line, sizeof line, "completionstate.%08X int 0x%08X 0x%08X\n", it.id,
                          key->nameHash, key->index);
            o += line;
            ++stunts;
        } else if (it.track == ItemTrack::Meditation && spots < 4) {
            std::snprintf(line, sizeof line, "meditation.%08X bool 0x%08X 0x%08X\n", it.id,
                          key->nameHash, key->index);
            o += line;
            ++spots;
        }
    }
    return o;
}

std::string atlasPng(const OutSource& src) {
    std::vector<IconSpec> icons;
    for (const OutCategory& c : src.categories) {
        IconSpec spec;
        spec.shape = shapeOfGroup(c.group);
        spec.color = parseHexColor(c.color.c_str());
        spec.code = placeTypes()[std::size_t(c.type)].code;
        icons.push_back(spec);
    }
    const Atlas atlas = drawAtlas(icons);
    return encodePng(atlas.width, atlas.height, atlas.rgba);
}

std::string previewPng(const Sample& s) {
    constexpr int kSize = 800;
    std::vector<std::uint8_t> rgba(std::size_t(kSize) * kSize * 4, 255);
    auto put = [&](int x, int y, std::uint32_t rgb) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize) {
            return;
        }
        std::uint8_t* p = &rgba[(std::size_t(y) * kSize + x) * 4];
        p[0] = std::uint8_t(rgb >> 16);
        p[1] = std::uint8_t(rgb >> 8);
        p[2] = std::uint8_t(rgb);
    };
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double wx = -kHalfSize + (x + 0.5) * 10.0;
            const double wy = kHalfSize - (y + 0.5) * 10.0;
            const double h = s.world.heights.heightAt(wx, wy);
            std::uint32_t c;
            if (h < 0) {
                const int d = std::min(int(-h * 3), 120);
                c = std::uint32_t((40 - d / 4) << 16 | (110 - d / 2) << 8 | (190 - d / 2));
            } else if (inCity(wx, wy)) {
                c = 0x9a9a9a;
            } else {
                const int k = std::min(int(h), 255);
                c = std::uint32_t((90 + k / 2) << 16 | (150 - k / 4) << 8 | (70 + k / 4));
            }
            put(x, y, c);
        }
    }
    for (const Place& p : s.places) {
        const int x = int((p.x + kHalfSize) / 10.0);
        const int y = int((kHalfSize - p.y) / 10.0);
        const std::uint32_t c = parseHexColor(placeTypes()[std::size_t(p.type)].color);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                put(x + dx, y + dy, c);
            }
        }
    }
    return encodePng(kSize, kSize, rgba);
}

std::vector<OutputFile> sampleFiles(const Sample& s, const std::string& plugin,
                                    const std::string& worldPath) {
    std::vector<OutputFile> files;
    files.push_back({plugin + "data/gamersky.json", markerDataJson(s.gamersky)});
    files.push_back({plugin + "data/mapgenie.json", markerDataJson(s.mapgenie)});
    files.push_back({plugin + "data/markers.zh.json", markerTextsJson(s.mapgenie, "zh")});
    files.push_back({plugin + "data/markers.fr.json", markerTextsJson(s.mapgenie, "fr")});
    files.push_back({plugin + "data/game_items.txt", gameItemsText(s)});
    files.push_back({plugin + "data/minimap_icons.txt", minimapIconsText()});
    files.push_back({plugin + "data/minimap_catalog.txt", minimapCatalogText(s)});
    files.push_back({plugin + "data/stat_probe.txt", statProbeText(s)});
    files.push_back({plugin + "icons/gamersky_atlas.png", atlasPng(s.gamersky)});
    files.push_back({plugin + "icons/mapgenie_atlas.png", atlasPng(s.mapgenie)});
    files.push_back({worldPath,
                     "# The stand-in game's world, written by karvona-worldgen "
                     "with the sample plug-in folder.\n" +
                         worlddata::formatWorldData(s.world)});
    return files;
}

}  // namespace kmap::worldgen
