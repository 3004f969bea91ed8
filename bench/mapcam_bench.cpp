// Map camera: the cost of one camera read (with its heap allocations counted) against one
// guarded copy of the tear-free block as the baseline, and the motion-sync quality: how far
// the overlay's pin lies from where the game paints the same world point while the map pans.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "log_capture.h"
#include "mapcam/native_map_cam.h"
#include "memory/module_image.h"
#include "platform/guarded_memory.h"

namespace {

std::atomic<long> heapAllocations{0};

}  // namespace

// Every heap allocation of the process is counted. (GCC takes the replaced operators for the
// library ones and warns that malloc'd blocks reach free through delete.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace kmap {
namespace {

using standin::CameraPose;
using standin::ImageLayout;
using standin::ModuleImage;

constexpr double kFrame = 1.0 / 60.0;

// Baseline: one copy of the tear-free read (two of them per attempt).
void BM_GuardedCopyOfTheTearFreeBlock(benchmark::State& state) {
    ModuleImage image;
    if (!image.create({100, 200, 1, 10})) {
        state.SkipWithError("no image");
        return;
    }
    // As the reader copies it: the matrices as one block, then centre x, y and z.
    uint8_t buffer[0x240 + 12];
    const platform::MemoryRange ranges[] = {
        {image.viewportContext() + ImageLayout::kMatrix[0], buffer, 0x240},
        {image.camera() + ImageLayout::kCameraCenterX, buffer + 0x240, 12},
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::guardedMemoryGather(ranges, 2));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GuardedCopyOfTheTearFreeBlock)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ReadCameraPresent(benchmark::State& state) {
    ModuleImage image;
    if (!image.create({100, 200, 1, 10})) {
        state.SkipWithError("no image");
        return;
    }
    image.writeFrame(0.0);
    NativeMapCam cam;
    const long before = heapAllocations.load();
    long found = 0;
    for (auto _ : state) {
        CameraSnapshot s;
        benchmark::DoNotOptimize(cam.readCamera(image.base(), s));
        found += s.cameraFound ? 1 : 0;
    }
    const long allocations = heapAllocations.load() - before;
    state.counters["allocs_per_read"] =
        benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    state.counters["found"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
}
BENCHMARK(BM_ReadCameraPresent)->Repetitions(9)->ReportAggregatesOnly(true);

// One overlay frame with a panning camera: read, history, delayed view.
void BM_UpdateWhilePanning(benchmark::State& state) {
    ModuleImage image;
    if (!image.create({100, 200, 1, 10})) {
        state.SkipWithError("no image");
        return;
    }
    image.setMotion(standin::steadyPan({100, 200, 1, 10}, 0.0, 300.0, 0.0));
    NativeMapCam cam;
    cam.init(image.base(), 0);
    double now = 0;
    MapView view;
    const long before = heapAllocations.load();
    for (auto _ : state) {
        now += kFrame;
        image.writeFrame(now);
        benchmark::DoNotOptimize(cam.update(now, 40, view));
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(heapAllocations.load() - before) / state.iterations());
}
BENCHMARK(BM_UpdateWhilePanning)->Repetitions(3)->ReportAggregatesOnly(true);

// --- motion-sync quality ---------------------------------------------------------------------

struct SyncFigures {
    double median = 0;
    double p95 = 0;
};

double percentile(std::vector<double>& values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    const size_t index =
        std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5));
    std::nth_element(values.begin(), values.begin() + index, values.end());
    return values[index];
}

// Pixels per metre near the map centre at `pose`.
double pixelsPerMetre(const ModuleImage& image, const CameraPose& pose) {
    const standin::WrittenFrame frame = image.frameFor(pose);
    standin::PaintedPoint a, b;
    ModuleImage::project(frame, pose.centerX, pose.centerY, pose.z, a);
    ModuleImage::project(frame, pose.centerX + 1.0, pose.centerY, pose.z, b);
    return std::hypot(b.x - a.x, b.y - a.y);
}

enum class Compare {
    Continuous,  // every 2 ms: what a capture at any instant would show
    Refresh,     // at each 60 Hz display refresh (on the game's frames), when both windows are
                 // composed; an overlay frame begun before a refresh is shown at it
};

// Game frames every 1/60 s, presented `lag` later; overlay frames every 1/60 s at `phase`
// after them. Errors in DIPs (the overlay is 1920 x 1080 DIPs over a 1920 x 1080 game).
// One image serves every run; each run starts 10 s after the previous one on the clock.
ModuleImage& simulationImage() {
    static ModuleImage image;
    if (!image.created() && !image.create()) {
        std::abort();
    }
    return image;
}

void simulate(bool varying, double phase, int delayMs, Compare compare, double lag,
              std::vector<double>& errors) {
    static double runStart = 0;
    runStart += 10.0;
    const double base = runStart;
    ModuleImage& image = simulationImage();
    const CameraPose start{-1500.0, 800.0, 1.0, 30.0};
    image.setPresentationLag(lag);
    const double speed = 1000.0 / pixelsPerMetre(image, start);  // metres per second
    image.setMotion(varying ? standin::varyingPan(start, base, speed, speed * 0.3, 0.6, 1.3)
                            : standin::steadyPan(start, base, speed, speed * 0.3));
    NativeMapCam cam;
    cam.init(image.base(), ImageLayout::kGameBuild);

    struct Shown {
        double time;
        MapView view;
    };
    std::vector<Shown> overlay;
    int gameFrame = 0;
    const double end = 2.5;
    for (int j = 0;; ++j) {
        const double now = base + j * kFrame + phase;
        if (now > base + end) {
            break;
        }
        while (base + gameFrame * kFrame <= now) {
            image.writeFrame(base + gameFrame * kFrame);
            ++gameFrame;
        }
        MapView view;
        cam.update(now, delayMs, view);
        overlay.push_back({now, view});
    }

    const double offsets[][2] = {{0, 0}, {-400, 250}, {500, -300}, {250, 350}, {-600, -150}};
    const double step = compare == Compare::Continuous ? 0.002 : kFrame;
    size_t shown = 0;
    for (double t = base + 0.75; t < base + end - 0.05; t += step) {
        while (shown + 1 < overlay.size() && overlay[shown + 1].time <= t) {
            ++shown;
        }
        const MapView& view = overlay[shown].view;
        for (const auto& offset : offsets) {
            // A marker near the middle of what the game shows now.
            const double x = start.centerX + speed * (t - base) + offset[0];
            const double y = start.centerY + speed * 0.3 * (t - base) + offset[1];
            standin::PaintedPoint painted;
            float u = 0, v = 0;
            if (!image.paintedPosition(x, y, t, painted) ||
                !projectNormalized(view, static_cast<float>(x), static_cast<float>(y), view.z, u,
                                   v)) {
                continue;
            }
            errors.push_back(std::hypot(u * view.viewportWidth - painted.x,
                                        v * view.viewportHeight - painted.y));
        }
    }
}

// The overlay's phase against the game's frames is random: 16 phases, one drawn at random in
// each sixteenth of the frame, so that every part of the frame is represented.
SyncFigures syncFigures(bool varying, int delayMs, Compare compare) {
    constexpr int kPhases = 16;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    std::vector<double> errors;
    for (int run = 0; run < kPhases; ++run) {
        const double phase = (run + within(rng)) / kPhases * kFrame;
        simulate(varying, phase, delayMs, compare, 0.040, errors);
    }
    SyncFigures figures;
    figures.median = percentile(errors, 0.5);
    figures.p95 = percentile(errors, 0.95);
    return figures;
}

void BM_MotionSyncQuality(benchmark::State& state) {
    const bool varying = state.range(0) != 0;
    const Compare compare = state.range(1) != 0 ? Compare::Refresh : Compare::Continuous;
    SyncFigures at0, at40, best;
    int bestDelay = 0;
    for (auto _ : state) {
        at0 = syncFigures(varying, 0, compare);
        at40 = syncFigures(varying, 40, compare);
        // Every 5 ms from -50 to 150, then every millisecond around the best of those.
        best = syncFigures(varying, -50, compare);
        bestDelay = -50;
        auto consider = [&](int delay) {
            const SyncFigures figures = syncFigures(varying, delay, compare);
            if (figures.p95 < best.p95) {
                best = figures;
                bestDelay = delay;
            }
        };
        for (int delay = -45; delay <= 150; delay += 5) {
            consider(delay);
        }
        const int coarse = bestDelay;
        for (int delay = coarse - 4; delay <= coarse + 4; ++delay) {
            if (delay != coarse) {
                consider(delay);
            }
        }
    }
    state.counters["d0_p50"] = at0.median;
    state.counters["d0_p95"] = at0.p95;
    state.counters["d40_p50"] = at40.median;
    state.counters["d40_p95"] = at40.p95;
    state.counters["best_ms"] = bestDelay;
    state.counters["best_p50"] = best.median;
    state.counters["best_p95"] = best.p95;
    std::printf(
        "motion sync (%s pan, compared %s): delay 0: median %.2f p95 %.2f DIPs | delay 40: "
        "median %.2f p95 %.2f | best %d ms: median %.2f p95 %.2f\n",
        varying ? "varying" : "steady",
        compare == Compare::Refresh ? "at each display refresh" : "every 2 ms", at0.median, at0.p95,
        at40.median, at40.p95, bestDelay, best.median, best.p95);
}
BENCHMARK(BM_MotionSyncQuality)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kmap

int main(int argc, char** argv) {
    // The camera's log lines are not measured.
    const kmap::test::LogCapture quiet(kmap::test::LogCapture::Keep::nothing);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
