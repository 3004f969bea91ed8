// Pin clusters and the route over 1,000 / 10,000 / 50,000 markers spread over an 8 x 8 km map
// that the view shows whole (the map's first zoom, where pins crowd most). The binning is timed
// alone (forced each iteration: what a zoom or a filter change costs); the pins layer with
// clusters on is timed against the same layer with them off for the same view, in the same run;
// a route of 25 stops is planned from scratch each iteration.

#include <benchmark/benchmark.h>

#include <memory>

#include "marker_fixture.h"
#include "model/clusters.h"
#include "model/frame_decisions.h"
#include "ui/frame.h"
#include "ui/layers.h"
#include "ui/pins_layer.h"
#include "ui/overlay_state.h"
#include "model/route.h"

namespace kmap {
namespace {

std::unique_ptr<OverlayState> makeState(int markerCount, bool clusters) {
    auto state = std::make_unique<OverlayState>();
    state->strings.load({}, "");
    state->settings.source = DataSource::MapGenie;
    state->settings.cluster_pins = clusters;
    state->settings.route_stops = 25;
    MapView& view = state->mapView;
    view.valid = true;
    view.open = true;
    view.viewportWidth = 1920.0f;
    view.viewportHeight = 1080.0f;
    view.centerX = 4000.0f;
    view.centerY = 4000.0f;
    const float scale = 1080.0f / 8000.0f;  // DIPs per metre
    view.matrix[0][0] = scale;
    view.matrix[1][1] = scale;
    view.matrix[2][2] = 1.0f;
    view.matrix[3][3] = 1.0f;
    view.matrix[3][0] = 420.0f;
    test::spreadMarkers(state->markers, kSourceMapGenie, markerCount, 0.0, 8000.0);
    return state;
}

void pinsFrame(OverlayState& state) {
    state.pinHits.clear();
    state.clusteredPins = 0;
    state.drawList.clear();
    decidePinClusters(state);
    drawPinsLayer(state, state);
}

void BM_ClusterBinning(benchmark::State& run) {
    auto state = makeState(static_cast<int>(run.range(0)), true);
    pinsFrame(*state);
    const PinStyle style = pinStyle(*state);
    for (auto _ : run) {
        state->clusters.valid = false;
        updateClusters(*state, style.radius);
        benchmark::DoNotOptimize(state->clusters.clusters.data());
    }
    run.counters["clusters"] = static_cast<double>(state->clusters.clusters.size());
}

void pinsLayer(benchmark::State& run, bool clusters) {
    auto state = makeState(static_cast<int>(run.range(0)), clusters);
    pinsFrame(*state);
    for (auto _ : run) {
        pinsFrame(*state);
        benchmark::DoNotOptimize(state->drawList.size());
    }
    run.counters["commands"] = static_cast<double>(state->drawList.size());
}

void BM_PinsLayerClustersOff(benchmark::State& run) {
    pinsLayer(run, false);
}

void BM_PinsLayerClustersOn(benchmark::State& run) {
    pinsLayer(run, true);
}

void BM_Route25Stops(benchmark::State& run) {
    auto state = makeState(static_cast<int>(run.range(0)), false);
    for (auto _ : run) {
        planRoute(*state, 4000.0, 4000.0);
        benchmark::DoNotOptimize(state->route.stops.data());
    }
    run.counters["stops"] = static_cast<double>(state->route.stops.size());
}

BENCHMARK(BM_ClusterBinning)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PinsLayerClustersOff)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PinsLayerClustersOn)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Route25Stops)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kmap

BENCHMARK_MAIN();
