#pragma once

// The ground of the stand-in world: a smooth, deterministic height field over a square of
// about 8 x 8 km centred on the world origin, with hills, a river valley and a flat coast.

namespace kmap::standin {

constexpr double kWorldHalfSize = 4000.0;  // metres from the origin to each edge

// Ground height in metres at world (x, y). Defined everywhere (beyond the edges the sea
// floor is flat); always within 0.5 .. 420 m, so every accepted probe finds it.
double groundHeight(double x, double y);

// True when (x, y) lies on the map square.
bool onMap(double x, double y);

}  // namespace kmap::standin
