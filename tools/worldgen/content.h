#pragma once

// What the sample world holds: the groups of both marker sources and the kinds of places
// (collectibles, activities, shops, missions) with how many there are, where they lie, how
// each source files them and how the game tracks them.

#include <vector>

#include "terrain.h"
#include "worlddata/world_data.h"

namespace kmap::worldgen {

enum class Source { Gamersky = 0, MapGenie = 1 };

struct GroupDef {
    const char* name;  // Gamersky: Chinese; MapGenie: English
    const char* fr;    // MapGenie local names (empty for Gamersky)
    const char* zh;
    const char* color;
};

struct PlaceType {
    const char* id;  // internal, also the pool name
    int count;
    Zone zone;
    int gsGroup;  // index into gamerskyGroups(), -1: not in Gamersky
    const char* gsName;
    int mgGroup;  // index into mapgenieGroups(), -1: not in MapGenie
    const char* mgName;
    const char* mgFr;
    char kind;  // game_items.txt kind, 0: no game item
    worlddata::ItemTrack track;
    Source keys;       // the source whose marker keys game_items.txt uses
    const char* code;  // two letters drawn on the icon
    const char* color;
    // Numbered title nouns (en, zh, fr) and the action sentence of the guide text.
    const char* nounEn;
    const char* nounZh;
    const char* nounFr;
    const char* actionEn;
    const char* actionZh;
    const char* actionFr;
    double minSpacing;  // metres between two places of the type
};

const std::vector<GroupDef>& gamerskyGroups();
const std::vector<GroupDef>& mapgenieGroups();
const std::vector<PlaceType>& placeTypes();  // collectibleTypes() then serviceTypes()
std::vector<PlaceType> collectibleTypes();
std::vector<PlaceType> serviceTypes();

}  // namespace kmap::worldgen
