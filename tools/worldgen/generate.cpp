#include "generate.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "icons.h"
#include "random.h"

namespace kmap::worldgen {
namespace {

using worlddata::ItemTrack;

constexpr std::uint64_t kSeed = 0x4b4152564f4e41ull;  // "KARVONA"

double round1(double v) {
    return std::round(v * 10.0) / 10.0;
}

double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

struct Box {
    double x0, y0, x1, y1;
};

Box samplingBox(Zone zone) {
    switch (zone) {
        case Zone::City:
            return {-3400, -3000, 1500, -650};
        case Zone::Island:
            return {-3500, -3950, 2400, -3000};
        case Zone::Water:
            return {-3900, -3900, 3900, 1000};
        default:
            return {-3900, -3900, 3900, 3900};
    }
}

worlddata::HeightGrid makeHeights() {
    worlddata::HeightGrid g;
    g.cols = 81;
    g.rows = 81;
    g.x0 = -kHalfSize;
    g.y0 = -kHalfSize;
    g.step = 100.0;
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.cols; ++c) {
            g.heights.push_back(round1(terrainHeight(g.x0 + c * g.step, g.y0 + r * g.step)));
        }
    }
    return g;
}

// The zone a place's guide text talks about.
Zone describedZone(Zone wanted, double x, double y, double height) {
    if (wanted == Zone::Water || wanted == Zone::Island) {
        return wanted;
    }
    if (inCity(x, y)) {
        return Zone::City;
    }
    if (landness(x, y) < 160.0) {
        return Zone::Coast;
    }
    return height >= 110.0 ? Zone::Hills : Zone::Country;
}

bool groundFits(Zone zone, double groundHeight) {
    return zone == Zone::Water ? groundHeight < -2.0 : groundHeight > 0.5;
}

void placeAll(Sample& s, double scale, Random& random) {
    const auto& types = placeTypes();
    for (int ti = 0; ti < int(types.size()); ++ti) {
        const PlaceType& t = types[std::size_t(ti)];
        const int count = std::max(1, int(std::lround(t.count * scale)));
        double spacing = t.minSpacing / std::sqrt(scale);
        const std::size_t first = s.places.size();
        for (int n = 1; n <= count; ++n) {
            Place p;
            bool found = false;
            while (!found) {
                for (int attempt = 0; attempt < 800 && !found; ++attempt) {
                    Zone zone = t.zone;
                    if (zone == Zone::Anywhere && random.chance(0.45)) {
                        zone = Zone::City;
                    }
                    const Box b = samplingBox(zone);
                    const double x = round1(random.range(b.x0, b.x1));
                    const double y = round1(random.range(b.y0, b.y1));
                    if (!inZone(zone, x, y)) {
                        continue;
                    }
                    const double ground = s.world.heights.heightAt(x, y);
                    if (!groundFits(zone, ground)) {
                        continue;
                    }
                    bool clear = true;
                    for (std::size_t i = first; i < s.places.size() && clear; ++i) {
                        const double dx = s.places[i].x - x;
                        const double dy = s.places[i].y - y;
                        clear = dx * dx + dy * dy >= spacing * spacing;
                    }
                    if (!clear) {
                        continue;
                    }
                    p.x = x;
                    p.y = y;
                    p.z = round2(ground);
                    p.zone = describedZone(t.zone, x, y, ground);
                    found = true;
                }
                spacing *= 0.7;  // the zone is full at this spacing: pack tighter
            }
            p.type = ti;
            p.number = n;
            p.district = &nearestDistrict(p.x, p.y);
            p.texts = placeTexts(t, n, *p.district, p.zone, random);
            s.places.push_back(std::move(p));
        }
    }
}

void assignGameItems(Sample& s, Random& random) {
    std::set<std::uint32_t> used;
    const auto& types = placeTypes();
    for (Place& p : s.places) {
        const PlaceType& t = types[std::size_t(p.type)];
        if (t.kind == 0) {
            continue;
        }
        std::uint32_t id = 0;
        do {
            id = std::uint32_t(random.next());
        } while (id == 0 || id == 0xffffffffu || (id >> 16) == 0x5a1f || !used.insert(id).second);
        p.gameId = id;
        p.kind = t.kind;
        if (t.kind == 'n') {
            // Category members: the game counts them; a few murals are also known by id.
            p.kind = (std::string_view(t.id) == "murals" && p.number <= 10) ? 'c' : '-';
        }
    }
}

void buildSource(Sample& s, OutSource& out, Source source, Random& random) {
    out.source = source;
    const auto& types = placeTypes();
    const auto& groups = source == Source::Gamersky ? gamerskyGroups() : mapgenieGroups();
    const int groupBase = source == Source::Gamersky ? 11 : 101;
    const int categoryBase = source == Source::Gamersky ? 1101 : 5301;
    std::vector<int> categoryOfType(types.size(), -1);
    for (int g = 0; g < int(groups.size()); ++g) {
        OutGroup og;
        og.id = groupBase + g;
        og.name = groups[std::size_t(g)].name;
        og.fr = groups[std::size_t(g)].fr;
        og.zh = groups[std::size_t(g)].zh;
        og.color = groups[std::size_t(g)].color;
        for (int ti = 0; ti < int(types.size()); ++ti) {
            const PlaceType& t = types[std::size_t(ti)];
            if ((source == Source::Gamersky ? t.gsGroup : t.mgGroup) != g) {
                continue;
            }
            OutCategory c;
            c.id = categoryBase + int(out.categories.size());
            c.group = g;
            c.name = source == Source::Gamersky ? t.gsName : t.mgName;
            c.fr = t.mgFr;
            c.zh = t.gsName;
            c.color = t.color;
            c.icon = int(out.categories.size());
            c.type = ti;
            categoryOfType[std::size_t(ti)] = int(out.categories.size());
            og.categories.push_back(int(out.categories.size()));
            out.categories.push_back(std::move(c));
        }
        out.groups.push_back(std::move(og));
    }
    // Markers by category, then by number: the order an export lists them in.
    std::int64_t nextId = source == Source::Gamersky ? 230101 : 410007;
    const double jitter = source == Source::Gamersky ? 8.0 : 3.0;
    for (int ci = 0; ci < int(out.categories.size()); ++ci) {
        const int ti = out.categories[std::size_t(ci)].type;
        const PlaceType& t = types[std::size_t(ti)];
        const bool keySource = t.kind != 0 && t.keys == source;
        for (std::size_t pi = 0; pi < s.places.size(); ++pi) {
            Place& p = s.places[pi];
            if (p.type != ti) {
                continue;
            }
            const double coverage = source == Source::Gamersky ? 0.95 : 0.92;
            if (!keySource && !random.chance(coverage)) {
                continue;
            }
            OutMarker m;
            m.id = nextId;
            nextId += source == Source::Gamersky ? 1 + random.below(3) : 1 + random.below(97);
            m.category = ci;
            m.place = int(pi);
            m.wx = round1(p.x + random.range(-jitter, jitter));
            m.wy = round1(p.y + random.range(-jitter, jitter));
            if (source == Source::Gamersky) {
                m.title = p.texts.titleZh;
                m.desc = p.texts.descZh;
                p.gsMarker = int(out.markers.size());
            } else {
                m.title = p.texts.titleEn;
                m.desc = p.texts.descEn;
                m.titleZh = p.texts.titleZh;
                m.descZh = p.texts.descZh;
                m.titleFr = p.texts.titleFr;
                m.descFr = p.texts.descFr;
                p.mgMarker = int(out.markers.size());
            }
            out.markers.push_back(std::move(m));
        }
    }
}

std::uint32_t categoryIdOf(int type) {
    return 0x5a1f0100u + std::uint32_t(type);
}

void buildWorld(Sample& s, Random& random) {
    worlddata::WorldData& w = s.world;
    const auto& types = placeTypes();
    w.build = worlddata::kDefaultBuild;
    w.minX = -kHalfSize;
    w.minY = -kHalfSize;
    w.maxX = kHalfSize;
    w.maxY = kHalfSize;
    for (const District& d : districts()) {
        w.labels.push_back({d.x, d.y, d.en});
    }
    // The player starts outside the first safehouse, the car parked beside them.
    for (const Place& p : s.places) {
        if (std::string_view(types[std::size_t(p.type)].id) == "safehouses") {
            const double px = p.x + 6.0;
            const double py = p.y + 4.0;
            w.player = {px, py, round2(w.heights.heightAt(px, py)), 90.0, 200.0, 0};
            w.vehicles.push_back({px + 5.0, py, round2(w.heights.heightAt(px + 5.0, py)), 90.0});
            break;
        }
    }
    for (int ti = 0; ti < int(types.size()); ++ti) {
        const PlaceType& t = types[std::size_t(ti)];
        if (t.kind != 0 && t.track == ItemTrack::Collect) {
            int total = 0;
            for (const Place& p : s.places) {
                total += p.type == ti;
            }
            w.categories.push_back({categoryIdOf(ti), 0, total, t.mgName});
        }
    }
    w.inventories = {
        {0, 0x000000015c0a1001ull}, {1, 0x000000025c0a1002ull}, {2, 0x000000035c0a1003ull}};
    // A few everyday things in every inventory, so kits are not the only content.
    for (const auto& inv : w.inventories) {
        for (int k = 0; k < 3; ++k) {
            w.owned.push_back({inv.id, 0x7a000010u + std::uint32_t(k), 1 + int(random.below(200))});
        }
    }
    int kit = 0;
    std::vector<int> doneByType(types.size(), 0);
    for (const Place& p : s.places) {
        if (p.gameId == 0) {
            continue;
        }
        const PlaceType& t = types[std::size_t(p.type)];
        worlddata::GameItemData it;
        it.id = p.gameId;
        it.track = t.track;
        if (t.track == ItemTrack::Collect) {
            it.category = categoryIdOf(p.type);
        }
        it.x = p.x;
        it.y = p.y;
        it.z = p.z;
        const bool done = random.chance(t.track == ItemTrack::Kit ? 0.25 : 0.12);
        it.state = done ? 1 : 0;
        doneByType[std::size_t(p.type)] += done;
        it.kind = p.kind;
        it.name = "-";
        if (p.kind == 'c' || p.kind == 'g' || p.kind == 'k' || p.kind == 't' || p.kind == 'r') {
            const OutSource& src = t.keys == Source::Gamersky ? s.gamersky : s.mapgenie;
            const int m = t.keys == Source::Gamersky ? p.gsMarker : p.mgMarker;
            it.name = markerKey(t.keys, src.markers[std::size_t(m)].id);
        } else if (p.kind != '-') {
            it.name = t.id;
        }
        if (t.track == ItemTrack::Kit) {
            if (done) {
                w.owned.push_back({w.inventories[std::size_t(kit % 3)].id, it.id, 1});
                ++kit;
            }
            w.blipLabels.push_back({it.id, p.texts.titleEn});
        }
        w.items.push_back(std::move(it));
    }
    // Counters the statistics probe can read (owner 0).
    for (int ti = 0; ti < int(types.size()); ++ti) {
        const PlaceType& t = types[std::size_t(ti)];
        if (t.kind == 0) {
            continue;
        }
        const std::string name = std::string("count.") + t.id;
        w.stats.push_back(
            {worlddata::nameHash(name), 0, 0, false, doneByType[std::size_t(ti)], name});
    }
    std::set<std::string> styles = {"blip_style_pickup_object"};
    std::set<std::string> sprites;
    for (const PlaceType& t : types) {
        styles.insert(styleFor(t));
        sprites.insert(spriteFor(t));
    }
    for (const std::string& n : styles) {
        w.blipStyles.push_back({worlddata::nameHash(n), n});
    }
    for (const std::string& n : sprites) {
        w.blipSprites.push_back({worlddata::nameHash(n), n});
    }
    w.blipLabels.insert(w.blipLabels.begin(), {0x33e2e9fdu, "Collectible"});
}

}  // namespace

std::string markerKey(Source source, std::int64_t id) {
    return (source == Source::Gamersky ? "gs:" : "mg:") + std::to_string(id);
}

const char* styleFor(const PlaceType& t) {
    if (t.track == ItemTrack::Kit) {
        return "blip_style_pickup_weapon";
    }
    if (std::string_view(t.id).starts_with("treasure")) {
        return "blip_style_treasure";
    }
    switch (t.mgGroup) {
        case 0:
        case 4:
        case 5:
        case 6:
            return "blip_style_collectible";
        case 1:
            return "blip_style_poi";
        case 7:
            return "blip_style_mission";
        default:
            return "blip_style_activity";
    }
}

const char* spriteFor(const PlaceType& t) {
    static const std::pair<const char*, const char*> kSprites[] = {
        {"trading_cards", "blip_card"},     {"sculptures", "blip_statue"},
        {"murals", "blip_mural"},           {"flamingos", "blip_flamingo"},
        {"doubloons", "blip_coin"},         {"magazines", "blip_magazine"},
        {"billboards", "blip_billboard"},   {"underwater_finds", "blip_anchor"},
        {"street_art", "blip_spray"},       {"ahol_signs", "blip_sign"},
        {"unique_playlists", "blip_radio"}, {"modified_weapons", "blip_weapon_pistol"},
        {"meditation_spots", "blip_lotus"}, {"treasure_chests", "blip_chest"},
        {"stunt_jumps", "blip_stunt"},      {"base_jumps", "blip_parachute"},
        {"gang_hideouts", "blip_gang"},     {"store_robberies", "blip_robbery"},
        {"heist_targets", "blip_heist"},    {"safehouses", "blip_safehouse"},
        {"ammunition_stores", "blip_ammo"}, {"banks", "blip_bank"},
    };
    for (const auto& [id, sprite] : kSprites) {
        if (std::string_view(id) == t.id) {
            return sprite;
        }
    }
    return "blip_marker";
}

Sample generateSample(double scale) {
    Sample s;
    Random random(kSeed);
    s.world.heights = makeHeights();
    placeAll(s, scale, random);
    assignGameItems(s, random);
    buildSource(s, s.gamersky, Source::Gamersky, random);
    buildSource(s, s.mapgenie, Source::MapGenie, random);
    buildWorld(s, random);
    return s;
}

}  // namespace kmap::worldgen
