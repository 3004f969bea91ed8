#pragma once

// The invented coastal world the sample data describe: about 8 x 8 km, the city of Karvel on
// a southern bay, countryside and a reservoir to the north-west, a ridge to the north-east,
// the sea to the south and east with two island groups. Built from polynomial bumps and value
// noise only (no library transcendentals), so every platform computes the same heights.

#include <string>
#include <vector>

namespace kmap::worldgen {

inline constexpr double kHalfSize = 4000.0;

enum class Zone { City, Coast, Country, Hills, Water, Island, Anywhere };

// Signed distance-like value: > 0 on land (metres inland, roughly), < 0 at sea.
double landness(double x, double y);
// Ground (or sea floor) height in metres.
double terrainHeight(double x, double y);
bool inCity(double x, double y);
bool inZone(Zone zone, double x, double y);

struct District {
    const char* en;
    const char* zh;
    const char* fr;
    double x, y;
};
const std::vector<District>& districts();
// The district whose centre is nearest.
const District& nearestDistrict(double x, double y);

}  // namespace kmap::worldgen
