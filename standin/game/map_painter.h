#pragma once

// What the stand-in game's window shows, as a plain list of paint commands: the world map
// (terrain cells coloured by height, a coordinate grid, place names) drawn from the camera
// frame that is on screen, or the gameplay view while the map is closed. The Windows window
// replays the list with GDI; without a window the scenario reads the same list.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kmap::standin {

struct PaintCommand {
    enum class Kind { Rect, Quad, Line, Text, Dot };
    Kind kind = Kind::Rect;
    // Rect: corners; Quad: (x0, y0) .. (x3, y3) in order; Line: ends; Text, Dot: at x0, y0.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::uint32_t color = 0;  // 0xRRGGBB
    std::string text;         // Text only (UTF-8)
    double x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

struct PaintedLabel {
    std::string name;
    double worldX = 0, worldY = 0;
    double x = 0, y = 0;  // client pixels where the label's dot is painted
};

struct MapPaint {
    bool mapOpen = false;
    int width = 0, height = 0;
    std::vector<PaintCommand> commands;
    std::vector<PaintedLabel> labels;  // the place names that landed on screen
    size_t minimapBlips = 0;           // gameplay view: the blips painted on the minimap
};

// World point to client pixels; false when the point cannot be painted (behind the camera or
// nothing on screen yet).
using WorldToClient = std::function<bool(double x, double y, double& px, double& py)>;
using GroundAt = std::function<double(double x, double y)>;

struct MapPlace {
    double x = 0, y = 0;
    std::string name;
};

// The world map as painted through `project` into a client area of width x height.
MapPaint paintWorldMap(const WorldToClient& project, const GroundAt& ground,
                       const std::vector<MapPlace>& places, int width, int height);

// The game's minimap in the gameplay view: north up, the player at its centre, the blips
// within kMinimapReach metres of the player (east and north of the centre) on it.
struct MinimapView {
    double playerX = 0, playerY = 0;
    std::vector<std::pair<double, double>> blips;  // world x, y
};
inline constexpr double kMinimapReach = 400.0;  // metres from the centre to an edge
inline constexpr int kMinimapSize = 200;        // pixels, bottom left, 16 from the edges

// The view while the map is closed: sky, ground, a status line and the minimap.
MapPaint paintGameplay(int width, int height, const std::string& status,
                       const MinimapView& minimap = {});

// A plain-text account of a paint (for headless screenshots and failure messages).
std::string describePaint(const MapPaint& paint);

}  // namespace kmap::standin
