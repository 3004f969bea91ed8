#include "game/map_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kmap::standin {

namespace {

std::uint32_t terrainColor(double h) {
    if (h < 2.0) {
        return 0x2F5F8F;  // sea
    }
    if (h < 8.0) {
        return 0xC8B98A;  // beach
    }
    if (h < 80.0) {
        return 0x5E8C4A;
    }
    if (h < 160.0) {
        return 0x7A8C4E;
    }
    if (h < 260.0) {
        return 0x8C7A5A;
    }
    return 0xE6E6E6;  // snow
}

// The screen is covered by terrain cells of a round world size near 32 pixels.
double cellMetres(double metresPerPixel) {
    const double want = 32.0 * metresPerPixel;
    const double steps[] = {5, 10, 25, 50, 100, 200, 250, 500, 1000};
    for (double s : steps) {
        if (s >= want) {
            return s;
        }
    }
    return 1000;
}

double gridMetres(double metresPerPixel) {
    const double want = 120.0 * metresPerPixel;
    const double steps[] = {50, 100, 250, 500, 1000, 2000};
    for (double s : steps) {
        if (s >= want) {
            return s;
        }
    }
    return 2000;
}

}  // namespace

MapPaint paintWorldMap(const WorldToClient& project, const GroundAt& ground,
                       const std::vector<MapPlace>& places, int width, int height) {
    MapPaint paint;
    paint.mapOpen = true;
    paint.width = width;
    paint.height = height;
    paint.commands.push_back(
        {PaintCommand::Kind::Rect, 0, 0, double(width), double(height), 0x1C2A38, {}});
    // A local linear model of the projection, used only to find which world cells cover the
    // screen (every painted point is projected exactly). It is taken around the world point
    // under the screen centre, found in two steps from the origin.
    double ax = 0, ay = 0, bx = 0, by = 0, det = 0, ox = 0, oy = 0, wx0 = 0, wy0 = 0;
    auto linearize = [&](double x, double y) {
        double ex, ey, nx, ny;
        if (!project(x, y, ox, oy) || !project(x + 100, y, ex, ey) ||
            !project(x, y + 100, nx, ny)) {
            return false;
        }
        wx0 = x;
        wy0 = y;
        ax = (ex - ox) / 100;  // pixels per metre east
        ay = (ey - oy) / 100;
        bx = (nx - ox) / 100;  // pixels per metre north
        by = (ny - oy) / 100;
        det = ax * by - ay * bx;
        return std::abs(det) > 1e-12;
    };
    auto toWorld = [&](double px, double py, double& wx, double& wy) {
        const double dx = px - ox, dy = py - oy;
        wx = wx0 + (dx * by - dy * bx) / det;
        wy = wy0 + (ax * dy - ay * dx) / det;
    };
    if (!linearize(0, 0)) {
        return paint;
    }
    for (int refine = 0; refine < 2; ++refine) {
        double cx, cy;
        toWorld(width / 2.0, height / 2.0, cx, cy);
        if (!linearize(cx, cy)) {
            return paint;
        }
    }
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    const double corners[4][2] = {
        {0, 0}, {double(width), 0}, {0, double(height)}, {double(width), double(height)}};
    for (const auto& c : corners) {
        double wx, wy;
        toWorld(c[0], c[1], wx, wy);
        minX = std::min(minX, wx);
        maxX = std::max(maxX, wx);
        minY = std::min(minY, wy);
        maxY = std::max(maxY, wy);
    }
    // The model is exact only at its centre: a margin covers the perspective's spread.
    const double marginX = (maxX - minX) * 0.35, marginY = (maxY - minY) * 0.35;
    minX -= marginX;
    maxX += marginX;
    minY -= marginY;
    maxY += marginY;
    const double metresPerPixel = 1.0 / std::sqrt(std::abs(det));
    const double cell = cellMetres(metresPerPixel);
    const double x0 = std::floor(minX / cell) * cell, y0 = std::floor(minY / cell) * cell;
    for (double wy = y0; wy < maxY; wy += cell) {
        for (double wx = x0; wx < maxX; wx += cell) {
            PaintCommand quad{PaintCommand::Kind::Quad};
            if (!project(wx, wy, quad.x0, quad.y0) || !project(wx + cell, wy, quad.x1, quad.y1) ||
                !project(wx + cell, wy + cell, quad.x2, quad.y2) ||
                !project(wx, wy + cell, quad.x3, quad.y3)) {
                continue;
            }
            const double qMinX = std::min({quad.x0, quad.x1, quad.x2, quad.x3});
            const double qMaxX = std::max({quad.x0, quad.x1, quad.x2, quad.x3});
            const double qMinY = std::min({quad.y0, quad.y1, quad.y2, quad.y3});
            const double qMaxY = std::max({quad.y0, quad.y1, quad.y2, quad.y3});
            if (qMaxX < 0 || qMaxY < 0 || qMinX > width || qMinY > height) {
                continue;
            }
            quad.color = terrainColor(ground(wx + cell / 2, wy + cell / 2));
            paint.commands.push_back(quad);
        }
    }
    const double grid = gridMetres(metresPerPixel);
    char text[64];
    for (double gx = std::floor(minX / grid) * grid; gx <= maxX; gx += grid) {
        double px0, py0, px1, py1;
        if (project(gx, minY, px0, py0) && project(gx, maxY, px1, py1)) {
            paint.commands.push_back({PaintCommand::Kind::Line, px0, py0, px1, py1, 0xD0D8E0, {}});
            std::snprintf(text, sizeof text, "%.0f", gx);
            paint.commands.push_back({PaintCommand::Kind::Text, px0 + 3, 4, 0, 0, 0xD0D8E0, text});
        }
    }
    for (double gy = std::floor(minY / grid) * grid; gy <= maxY; gy += grid) {
        double px0, py0, px1, py1;
        if (project(minX, gy, px0, py0) && project(maxX, gy, px1, py1)) {
            paint.commands.push_back({PaintCommand::Kind::Line, px0, py0, px1, py1, 0xD0D8E0, {}});
            std::snprintf(text, sizeof text, "%.0f", gy);
            paint.commands.push_back({PaintCommand::Kind::Text, 4, py0 + 2, 0, 0, 0xD0D8E0, text});
        }
    }
    for (const MapPlace& place : places) {
        double px, py;
        if (!project(place.x, place.y, px, py) || px < 0 || py < 0 || px > width || py > height) {
            continue;
        }
        paint.commands.push_back({PaintCommand::Kind::Dot, px, py, 0, 0, 0xFFFFFF, {}});
        paint.commands.push_back(
            {PaintCommand::Kind::Text, px + 6, py - 8, 0, 0, 0xFFFFFF, place.name});
        paint.labels.push_back({place.name, place.x, place.y, px, py});
    }
    return paint;
}

MapPaint paintGameplay(int width, int height, const std::string& status,
                       const MinimapView& minimap) {
    MapPaint paint;
    paint.width = width;
    paint.height = height;
    paint.commands.push_back(
        {PaintCommand::Kind::Rect, 0, 0, double(width), height * 0.55, 0x87A9C8, {}});
    paint.commands.push_back(
        {PaintCommand::Kind::Rect, 0, height * 0.55, double(width), double(height), 0x5E7A45, {}});
    paint.commands.push_back({PaintCommand::Kind::Text, 16, 16, 0, 0, 0x101010, status});

    const double left = 16, bottom = height - 16.0, size = kMinimapSize;
    const double centreX = left + size / 2, centreY = bottom - size / 2;
    paint.commands.push_back(
        {PaintCommand::Kind::Rect, left, bottom - size, left + size, bottom, 0x24331F, {}});
    paint.commands.push_back(
        {PaintCommand::Kind::Line, centreX, bottom - size, centreX, bottom, 0x3E5236, {}});
    paint.commands.push_back(
        {PaintCommand::Kind::Line, left, centreY, left + size, centreY, 0x3E5236, {}});
    const double pixelsPerMetre = size / 2 / kMinimapReach;
    size_t shown = 0;
    for (const auto& [x, y] : minimap.blips) {
        const double dx = x - minimap.playerX, dy = y - minimap.playerY;
        if (std::fabs(dx) > kMinimapReach || std::fabs(dy) > kMinimapReach) {
            continue;
        }
        paint.commands.push_back({PaintCommand::Kind::Dot,
                                  centreX + dx * pixelsPerMetre,
                                  centreY - dy * pixelsPerMetre,
                                  0,
                                  0,
                                  0xF5C400,
                                  {}});
        ++shown;
    }
    paint.commands.push_back({PaintCommand::Kind::Dot, centreX, centreY, 0, 0, 0xFFFFFF, {}});
    paint.minimapBlips = shown;
    return paint;
}

std::string describePaint(const MapPaint& paint) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "%s %dx%d, %zu commands\n", paint.mapOpen ? "map" : "gameplay",
                  paint.width, paint.height, paint.commands.size());
    out += line;
    if (!paint.mapOpen) {
        std::snprintf(line, sizeof line, "minimap %zu blip(s)\n", paint.minimapBlips);
        out += line;
    }
    for (const PaintedLabel& label : paint.labels) {
        std::snprintf(line, sizeof line, "label %s at world (%.1f, %.1f) painted at (%.1f, %.1f)\n",
                      label.name.c_str(), label.worldX, label.worldY, label.x, label.y);
        out += line;
    }
    for (const PaintCommand& c : paint.commands) {
        if (c.kind == PaintCommand::Kind::Text && !paint.mapOpen) {
            out += "text " + c.text + "\n";
        }
    }
    return out;
}

}  // namespace kmap::standin
