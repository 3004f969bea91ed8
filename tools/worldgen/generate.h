#pragma once

// The sample world as data: every place, the two marker sources' groups, categories and
// markers, the game's items and the stand-in world. Output formatting is in outputs.h.

#include <cstdint>
#include <string>
#include <vector>

#include "content.h"
#include "texts.h"
#include "worlddata/world_data.h"

namespace kmap::worldgen {

struct OutCategory {
    int id = 0;
    int group = 0;  // index into the source's groups
    std::string name, fr, zh;
    std::string color;
    int icon = 0;  // position in the source's atlas
    int type = 0;  // index into placeTypes()
};

struct OutGroup {
    int id = 0;
    std::string name, fr, zh;
    std::string color;
    std::vector<int> categories;  // indices into the source's categories
};

struct OutMarker {
    std::int64_t id = 0;
    int category = 0;  // index into the source's categories
    std::string title, desc;
    std::string titleZh, descZh, titleFr, descFr;  // MapGenie local texts
    double wx = 0, wy = 0;
    int place = 0;
};

struct OutSource {
    Source source = Source::Gamersky;
    std::vector<OutGroup> groups;
    std::vector<OutCategory> categories;
    std::vector<OutMarker> markers;
};

struct Place {
    int type = 0;
    int number = 0;  // 1-based within its type
    double x = 0, y = 0, z = 0;
    Zone zone = Zone::Anywhere;
    const District* district = nullptr;
    PlaceTexts texts;
    std::uint32_t gameId = 0;          // 0: no game item
    char kind = 0;                     // game_items.txt kind of the item, '-' unlisted
    int gsMarker = -1, mgMarker = -1;  // indices into the sources' markers
};

struct Sample {
    std::vector<Place> places;
    OutSource gamersky, mapgenie;
    worlddata::WorldData world;
};

// scale 1 gives the shipped sample; a larger scale multiplies every count (the big world for
// benchmarks), with the spacing between places shrunk to fit.
Sample generateSample(double scale);

// Marker key as the plug-in forms it: "gs:" or "mg:" and the decimal id.
std::string markerKey(Source source, std::int64_t id);

// Sprite and style names the sample uses for a place type (minimap icons and the world).
const char* spriteFor(const PlaceType& type);
const char* styleFor(const PlaceType& type);

}  // namespace kmap::worldgen
