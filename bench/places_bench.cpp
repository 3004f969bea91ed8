// Place assignment at load: 50,000 markers and 300 places (the target is under 5 ms), against
// the same markers measured against every place, in the same run.

#include <benchmark/benchmark.h>

#include <random>

#include "data/marker_database.h"
#include "data/places.h"

namespace kmap {
namespace {

MarkerDatabase placesAndMarkers(int places, int markers) {
    MarkerDatabase database;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> position(0.0, 1.0);
    for (int i = 0; i < places; ++i) {
        Region region;
        region.name = "place";
        region.tx = position(random);
        region.ty = position(random);
        database.regions.push_back(region);
    }
    for (int i = 0; i < markers; ++i) {
        Marker marker;
        marker.tx = position(random);
        marker.ty = position(random);
        database.markers.push_back(marker);
    }
    return database;
}

void BM_AssignPlacesGrid(benchmark::State& state) {
    MarkerDatabase database = placesAndMarkers(300, 50'000);
    for (auto _ : state) {
        assignPlaces(database);
        benchmark::DoNotOptimize(database.markers.front().placeIndex);
    }
}
BENCHMARK(BM_AssignPlacesGrid)->Unit(benchmark::kMillisecond);

// What the grid saves: every marker measured against every place.
void BM_AssignPlacesEveryPair(benchmark::State& state) {
    MarkerDatabase database = placesAndMarkers(300, 50'000);
    for (auto _ : state) {
        for (Marker& marker : database.markers) {
            double best = kPlaceReach * kPlaceReach;
            int32_t found = -1;
            for (size_t r = 0; r < database.regions.size(); ++r) {
                const double dx = database.regions[r].tx - marker.tx;
                const double dy = database.regions[r].ty - marker.ty;
                if (dx * dx + dy * dy < best) {
                    best = dx * dx + dy * dy;
                    found = static_cast<int32_t>(r);
                }
            }
            marker.placeIndex = found;
        }
        benchmark::DoNotOptimize(database.markers.front().placeIndex);
    }
}
BENCHMARK(BM_AssignPlacesEveryPair)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kmap

BENCHMARK_MAIN();
