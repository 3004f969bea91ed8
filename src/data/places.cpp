#include "data/places.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kmap {

namespace {

// A region as a cell's list holds it, so that measuring reads one contiguous block.
struct Candidate {
    double tx = 0.0;
    double ty = 0.0;
    int32_t index = 0;
};

// Cells a quarter of the reach wide, each listing (in region order) the regions that lie within
// the reach of some point of the cell: a marker measures only its own cell's list. At the
// density of real data that is a handful of regions, where a plain grid of reach-wide cells
// would measure the nine cells around the marker.
struct RegionGrid {
    double left = 0.0;
    double top = 0.0;
    double cell = 1.0;
    int64_t columns = 0;
    int64_t rows = 0;
    std::vector<uint32_t> first;  // cell c: candidates[first[c] .. first[c + 1])
    std::vector<Candidate> candidates;
};

bool usable(const Region& region) {
    return std::isfinite(region.tx) && std::isfinite(region.ty);
}

RegionGrid buildGrid(const std::vector<Region>& regions, double reach) {
    RegionGrid grid;
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const Region& region : regions) {
        if (usable(region)) {
            left = std::min(left, region.tx);
            right = std::max(right, region.tx);
            top = std::min(top, region.ty);
            bottom = std::max(bottom, region.ty);
        }
    }
    if (!(left <= right) || !(reach >= 0.0) || !std::isfinite(reach)) {
        return grid;
    }
    // The grid covers every point within the reach of a region. A reach far smaller than the
    // regions' spread would make more cells than memory allows: they then grow, which only
    // means longer lists.
    left -= reach;
    top -= reach;
    right += reach;
    bottom += reach;
    constexpr double kMaxCellsPerSide = 512.0;
    const double spread = std::max(right - left, bottom - top);
    grid.cell = std::max(reach / 4.0, spread / kMaxCellsPerSide);
    if (!(grid.cell > 0.0)) {
        grid.cell = 1.0;
    }
    grid.left = left;
    grid.top = top;
    grid.columns = static_cast<int64_t>(std::floor((right - left) / grid.cell)) + 1;
    grid.rows = static_cast<int64_t>(std::floor((bottom - top) / grid.cell)) + 1;
    const auto cells = static_cast<size_t>(grid.columns * grid.rows);
    const double reach2 = reach * reach;
    // Each region goes to the cells of its reach's square whose rectangle it reaches: counted
    // first, then placed, so every cell's list keeps the region order.
    auto forCellsOf = [&](const Region& region, auto&& take) {
        const auto firstColumn = static_cast<int64_t>((region.tx - reach - left) / grid.cell);
        const auto lastColumn = static_cast<int64_t>((region.tx + reach - left) / grid.cell);
        const auto firstRow = static_cast<int64_t>((region.ty - reach - top) / grid.cell);
        const auto lastRow = static_cast<int64_t>((region.ty + reach - top) / grid.cell);
        for (int64_t row = std::max<int64_t>(firstRow, 0); row <= std::min(lastRow, grid.rows - 1);
             ++row) {
            const double cellTop = top + static_cast<double>(row) * grid.cell;
            const double dy =
                std::max({cellTop - region.ty, 0.0, region.ty - (cellTop + grid.cell)});
            for (int64_t column = std::max<int64_t>(firstColumn, 0);
                 column <= std::min(lastColumn, grid.columns - 1); ++column) {
                const double cellLeft = left + static_cast<double>(column) * grid.cell;
                const double dx =
                    std::max({cellLeft - region.tx, 0.0, region.tx - (cellLeft + grid.cell)});
                if (dx * dx + dy * dy <= reach2) {
                    take(static_cast<size_t>(row * grid.columns + column));
                }
            }
        }
    };
    grid.first.assign(cells + 1, 0);
    for (const Region& region : regions) {
        if (usable(region)) {
            forCellsOf(region, [&](size_t cell) { ++grid.first[cell + 1]; });
        }
    }
    for (size_t c = 1; c <= cells; ++c) {
        grid.first[c] += grid.first[c - 1];
    }
    grid.candidates.resize(grid.first[cells]);
    std::vector<uint32_t> fill(grid.first.begin(), grid.first.end() - 1);
    for (size_t r = 0; r < regions.size(); ++r) {
        const Region& region = regions[r];
        if (usable(region)) {
            forCellsOf(region, [&](size_t cell) {
                grid.candidates[fill[cell]++] =
                    Candidate{region.tx, region.ty, static_cast<int32_t>(r)};
            });
        }
    }
    return grid;
}

int32_t nearestRegion(const RegionGrid& grid, double x, double y, double reach) {
    const double columnAt = (x - grid.left) / grid.cell;
    const double rowAt = (y - grid.top) / grid.cell;
    // Outside the grid (or no position) no region is within reach.
    if (!(columnAt >= 0.0 && rowAt >= 0.0 && columnAt < static_cast<double>(grid.columns) &&
          rowAt < static_cast<double>(grid.rows))) {
        return -1;
    }
    const auto cell = static_cast<size_t>(static_cast<int64_t>(rowAt) * grid.columns +
                                          static_cast<int64_t>(columnAt));
    double best = reach * reach;
    int32_t found = -1;
    // The list is in region order: a later region wins only when strictly nearer.
    for (uint32_t i = grid.first[cell]; i < grid.first[cell + 1]; ++i) {
        const Candidate& candidate = grid.candidates[i];
        const double dx = candidate.tx - x;
        const double dy = candidate.ty - y;
        const double distance = dx * dx + dy * dy;
        if (distance < best || (found < 0 && distance == best)) {
            best = distance;
            found = candidate.index;
        }
    }
    return found;
}

}  // namespace

void assignPlaces(MarkerDatabase& database, double reach) {
    std::vector<Region>& regions = database.regions;
    for (Region& region : regions) {
        region.wx = 0.0;
        region.wy = 0.0;
        region.markerCount = 0;
    }
    const RegionGrid grid = buildGrid(regions, reach);
    for (Marker& marker : database.markers) {
        marker.placeIndex =
            grid.columns == 0 ? -1 : nearestRegion(grid, marker.tx, marker.ty, reach);
        if (marker.placeIndex >= 0) {
            Region& region = regions[static_cast<size_t>(marker.placeIndex)];
            region.wx += marker.wx;
            region.wy += marker.wy;
            ++region.markerCount;
        }
    }
    for (Region& region : regions) {
        if (region.markerCount > 0) {
            region.wx /= region.markerCount;
            region.wy /= region.markerCount;
        }
    }
}

}  // namespace kmap
