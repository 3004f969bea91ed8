// One overlay frame's CPU work with the map open: the camera read with motion sync, the
// projection size check, and the frame composed into the draw list (projection, filters,
// culling, pins) for 1,000 / 10,000 / 50,000 markers of the shown source. The baselines, in
// the same run: the projection of every marker alone for the pins-only frame, and the
// pins-only frame for the frame with the status banner, the tracker and a pinned marker's
// detail card. The nearby HUD frame (map closed) scans every marker too. "allocs/frame" counts
// heap allocations per frame once warm.

#include <benchmark/benchmark.h>

#include <algorithm>

#include <memory>

#include "alloc_counter.h"
#include "mapcam/map_view.h"
#include "marker_fixture.h"
#include "mapcam/native_map_cam.h"
#include "memory/module_image.h"
#include "overlay/cpu_renderer.h"
#include "ui/frame.h"
#include "ui/overlay_state.h"

namespace kmap {
namespace {

struct World {
    standin::ModuleImage image;
    NativeMapCam camera;
    ProjectionSizeDetector detector;
    std::unique_ptr<OverlayState> state = std::make_unique<OverlayState>();
    PlayerState player;
};

// Markers spread evenly over the 8 x 8 km map, 20 categories in 8 groups, every tenth one
// collected; the camera shows 4000 m from top to bottom, so about a third of the markers are
// on screen. The banner, the tracker and the HUD are off: each benchmark turns on its layers.
std::unique_ptr<World> makeWorld(int markerCount) {
    auto world = std::make_unique<World>();
    if (!world->image.create(standin::CameraPose{0.0, 0.0, 1.0, 0.0})) {
        return nullptr;
    }
    world->camera.init(world->image.base(), world->image.gameBuild());
    world->image.writeFrame(0.0);
    OverlayState& state = *world->state;
    state.settings.source = DataSource::MapGenie;
    state.settings.show_map_banner = false;
    state.settings.show_tracker = false;
    state.strings.load({}, "");
    test::spreadMarkers(state.markers, kSourceMapGenie, markerCount, -4000.0, 8000.0);
    return world;
}

void frame(World& world, double now) {
    OverlayState& state = *world.state;
    world.camera.update(now, state.settings.sync_delay_ms, state.mapView);
    world.detector.apply(state.mapView, 1920, 1080);
    drawFrame(state, world.player, 1920.0f, 1080.0f);
}

// Runs `step` five times to warm up, then once per iteration, and reports the heap allocations
// per iteration and the size of the last draw list.
template <typename Step>
void measure(benchmark::State& run, World& world, Step step) {
    for (int warm = 0; warm < 5; ++warm) {
        step();
    }
    const uint64_t before = bench::allocations.load();
    uint64_t frames = 0;
    for (auto _ : run) {
        step();
        ++frames;
    }
    run.counters["allocs/frame"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(frames);
    run.counters["pins"] = static_cast<double>(world.state->pinHits.size());
    run.counters["commands"] = static_cast<double>(world.state->drawList.size());
}

void measureFrames(benchmark::State& run, World& world) {
    double now = 1.0;
    measure(run, world, [&] { frame(world, now += 0.016); });
}

// A pinned marker with a guide text and a valid player near the map's centre.
void pinAMarker(World& world) {
    OverlayState& state = *world.state;
    state.pinned = MarkerRef{kSourceMapGenie, 1};
    state.markers.databaseOf(kSourceMapGenie).markers[1].displayDesc = std::u16string(600, u'x');
    world.player.valid = true;
    world.player.x = 120.0;
    world.player.y = -80.0;
}

// The pins alone.
void BM_OverlayFrame(benchmark::State& run) {
    auto world = makeWorld(static_cast<int>(run.range(0)));
    if (world == nullptr) {
        run.SkipWithError("module image could not be created");
        return;
    }
    measureFrames(run, *world);
}
BENCHMARK(BM_OverlayFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The pins with the banner, the tracker and the card of a pinned marker.
void BM_OverlayFrameWithPanels(benchmark::State& run) {
    auto world = makeWorld(static_cast<int>(run.range(0)));
    if (world == nullptr) {
        run.SkipWithError("module image could not be created");
        return;
    }
    world->state->settings.show_map_banner = true;
    world->state->settings.show_tracker = true;
    pinAMarker(*world);
    measureFrames(run, *world);
}
BENCHMARK(BM_OverlayFrameWithPanels)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Progress by place on, 40 places over the map; argument 1 turns the place filter on (one
// place shown), 0 leaves it off: the filter must cost no more than it saves.
void BM_OverlayFramePlaceFilter(benchmark::State& run) {
    auto world = makeWorld(50000);
    if (world == nullptr) {
        run.SkipWithError("module image could not be created");
        return;
    }
    OverlayState& state = *world->state;
    state.settings.show_places = true;
    MarkerDatabase& database = state.markers.databaseOf(kSourceMapGenie);
    for (int p = 0; p < 40; ++p) {
        Region region;
        region.name = "Place";
        region.displayName = u"Place";
        database.regions.push_back(region);
    }
    for (size_t i = 0; i < database.markers.size(); ++i) {
        Marker& marker = database.markers[i];
        // 8 x 5 places of 1600 m: the marker's own.
        const auto column = static_cast<int32_t>((marker.wx + 4000.0) / 1000.0);
        const auto row = static_cast<int32_t>((marker.wy + 4000.0) / 1600.0);
        marker.placeIndex = std::min(row, 4) * 8 + std::min(column, 7);
    }
    if (run.range(0) == 1) {
        state.places.filter = PlaceFilter{true, kSourceMapGenie, 27};  // near the map's centre
    }
    measureFrames(run, *world);
}
BENCHMARK(BM_OverlayFramePlaceFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The three panels of that frame alone (banner, tracker, card), without the pins.
void BM_PanelLayersOnly(benchmark::State& run) {
    auto world = makeWorld(static_cast<int>(run.range(0)));
    if (world == nullptr) {
        run.SkipWithError("module image could not be created");
        return;
    }
    pinAMarker(*world);
    OverlayState& state = *world->state;
    measure(run, *world, [&] {
        state.drawList.clear();
        drawStatusBanner(state, state, world->player);
        drawTracker(state, state);
        drawDetailCard(state, state, world->player, state.pinned);
    });
}
BENCHMARK(BM_PanelLayersOnly)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The map closed: the nearby HUD, which looks at every marker's distance.
void BM_NearbyHudFrame(benchmark::State& run) {
    auto world = makeWorld(static_cast<int>(run.range(0)));
    if (world == nullptr) {
        run.SkipWithError("module image could not be created");
        return;
    }
    world->state->settings.show_nearby_hud = true;
    pinAMarker(*world);
    world->state->pinned = MarkerRef{};
    OverlayState& state = *world->state;
    measure(run, *world, [&] { drawFrame(state, world->player, 1920.0f, 1080.0f); });
}
BENCHMARK(BM_NearbyHudFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The CPU renderer's replay of the 10,000-marker frame's draw list into a 1920 x 1080 frame
// (pins with category icons from a 256 x 16 atlas, 4,680 on screen), against clearing the
// frame alone (BM_ClearFrameOnly) in the same run.
void BM_CpuReplay(benchmark::State& run) {
    auto world = makeWorld(static_cast<int>(run.range(0)));
    if (world == nullptr) {
        run.SkipWithError("module image could not be created");
        return;
    }
    OverlayState& state = *world->state;
    auto& categories = state.markers.databaseOf(kSourceMapGenie).categories;
    for (size_t c = 0; c < categories.size(); ++c) {
        categories[c].iconRect = {static_cast<int>(c % 16) * 16, 0, 16, 16};
    }
    state.atlasMask = 2u;
    PixelImage atlas;
    atlas.width = 256;
    atlas.height = 16;
    atlas.pixels.assign(256 * 16, 0xFFC08040u);
    CpuRenderer renderer;
    renderer.setAtlas(1, &atlas);
    frame(*world, 1.0);
    std::vector<uint32_t> pixels(1920u * 1080u);
    measure(run, *world,
            [&] { renderer.render(state.drawList, pixels.data(), 1920, 1080, 1.0f, nullptr); });
    run.counters["sprites"] = static_cast<double>(renderer.spriteCount());
}
BENCHMARK(BM_CpuReplay)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ClearFrameOnly(benchmark::State& run) {
    std::vector<uint32_t> pixels(1920u * 1080u);
    CpuRenderer renderer;
    DrawList empty;
    for (auto _ : run) {
        renderer.render(empty, pixels.data(), 1920, 1080, 1.0f, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_ClearFrameOnly)->Unit(benchmark::kMillisecond);

// Baseline: the projection of every marker, nothing else.
void BM_ProjectionOnly(benchmark::State& run) {
    auto world = makeWorld(static_cast<int>(run.range(0)));
    if (world == nullptr) {
        run.SkipWithError("module image could not be created");
        return;
    }
    OverlayState& state = *world->state;
    world->camera.update(1.0, 0, state.mapView);
    const auto& markers = state.markers.databaseOf(kSourceMapGenie).markers;
    for (auto _ : run) {
        float sum = 0.0f;
        for (const Marker& marker : markers) {
            float u = 0.0f;
            float v = 0.0f;
            if (projectNormalized(state.mapView, static_cast<float>(marker.wx),
                                  static_cast<float>(marker.wy), state.mapView.z, u, v)) {
                sum += u;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ProjectionOnly)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kmap
BENCHMARK_MAIN();
