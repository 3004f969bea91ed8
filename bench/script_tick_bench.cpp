// Cost of one script tick on the script thread with 2,000 catalog items, natives excluded.
//
// The natives are answered by a small in-process stand-in (fixed answers, no world). Its cost
// per call is measured first (BM_NativeDispatch, the baseline) and each tick's own time is its
// measured time minus (native calls in that tick x dispatch cost): BM_ScriptTick reports that
// with manual timing (and the median over all ticks, over the ticks in which a scan batch ran,
// and the slowest tick: a pass end), BM_ScriptTickWithNatives the raw figure.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/game_bridge.h"
#include "core/natives.h"
#include "fake_host.h"
#include "data/settings.h"
#include "game/script_loop.h"
#include "platform/files.h"
#include "scratch_folder.h"

namespace {

using namespace kmap;

// The stand-in's fixed answers: a player at one place, every entity there.
bool benchAnswer(const test::FakeHost::Call& call, test::FakeHost::Result& result) {
    if (call.hash == native::getPlayerCharacter) {
        const uint64_t player = 0x101;
        std::memcpy(result.data(), &player, sizeof player);
    } else if (call.hash == native::entityExists) {
        result[0] = 1;
    } else if (call.hash == native::getEntityPosition) {
        float position[3] = {120.0f, -340.0f, 12.0f};
        std::memcpy(result.data(), position, sizeof position);
    }
    return true;
}

struct TickFixture {
    TickFixture() {
        host.recordCalls = false;
        host.answer = &benchAnswer;
        std::error_code error;
        std::filesystem::create_directories(folder / "data", error);
        std::string items;
        const char kinds[] = "ccccppppssnggkkttjjmqr";
        char line[48];
        for (uint32_t i = 0; i < 2000; ++i) {
            char kind = kinds[i % (sizeof kinds - 1)];
            std::snprintf(line, sizeof line, "%08X %c pool%u\n", 0x10000 + i, kind, i % 40);
            items += line;
        }
        for (uint32_t i = 0; i < 40; ++i) {
            std::snprintf(line, sizeof line, "@ pool%u gs:%u\n", i, i);
            items += line;
        }
        (void)platform::replaceFileAtomically(folder / "data" / "game_items.txt", items);

        bridge.gameBuild = kSupportedGameBuild;
        bridge.syncEnabled = true;
        bridge.publishScriptSettings(scriptSettingsOf(settings));
        (void)loop.startUp(folder.path(), bridge);
        // Past the steady-player thresholds, so every scan is at work.
        for (int i = 0; i < 300; ++i) {
            loop.tick();
        }
        bridge.drainFinds();
    }

    test::FakeHost host{test::LogCapture::Keep::nothing};
    test::ScratchFolder folder{"script-tick-bench"};
    GameBridge bridge;
    Settings settings;
    ScriptLoop loop;
};

TickFixture& fixture() {
    static TickFixture instance;
    return instance;
}

double g_dispatchSeconds = 0.0;

// One native call through the host interface and the stand-in's answer.
void BM_NativeDispatch(benchmark::State& state) {
    fixture();
    uint32_t id = 0x10000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(getItemCollected(id++));
    }
    state.SetItemsProcessed(state.iterations());
    // The median call cost, measured apart from the benchmark loop, for the tick figure.
    std::vector<double> samples;
    for (int round = 0; round < 21; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20000; ++i) {
            benchmark::DoNotOptimize(getItemCollected(static_cast<uint32_t>(i)));
        }
        samples.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
            20000.0);
    }
    std::nth_element(samples.begin(), samples.begin() + 10, samples.end());
    g_dispatchSeconds = samples[10];
    state.counters["dispatch_ns"] = g_dispatchSeconds * 1e9;
}
BENCHMARK(BM_NativeDispatch);

void BM_ScriptTickWithNatives(benchmark::State& state) {
    TickFixture& f = fixture();
    uint64_t calls = f.host.totalCalls;
    for (auto _ : state) {
        f.loop.tick();
    }
    f.bridge.drainFinds();
    state.counters["natives_per_tick"] =
        static_cast<double>(f.host.totalCalls - calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScriptTickWithNatives)->Unit(benchmark::kMicrosecond);

void BM_ScriptTick(benchmark::State& state) {
    TickFixture& f = fixture();
    std::vector<double> ticks;
    std::vector<double> busyTicks;  // ticks in which a scan batch ran (more than the player reads)
    ticks.reserve(1 << 16);
    busyTicks.reserve(1 << 16);
    for (auto _ : state) {
        uint64_t calls = f.host.totalCalls;
        auto start = std::chrono::steady_clock::now();
        f.loop.tick();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double natives = static_cast<double>(f.host.totalCalls - calls) * g_dispatchSeconds;
        double own = std::max(0.0, seconds - natives);
        state.SetIterationTime(own);
        if (ticks.size() < ticks.capacity()) {
            ticks.push_back(own);
        }
        if (f.host.totalCalls - calls > 10 && busyTicks.size() < busyTicks.capacity()) {
            busyTicks.push_back(own);
        }
    }
    f.bridge.drainFinds();
    if (!ticks.empty()) {
        std::nth_element(ticks.begin(), ticks.begin() + ticks.size() / 2, ticks.end());
        state.counters["median_tick_us"] = ticks[ticks.size() / 2] * 1e6;
        state.counters["max_tick_us"] = *std::max_element(ticks.begin(), ticks.end()) * 1e6;
    }
    if (!busyTicks.empty()) {
        std::nth_element(busyTicks.begin(), busyTicks.begin() + busyTicks.size() / 2,
                         busyTicks.end());
        state.counters["busy_median_tick_us"] = busyTicks[busyTicks.size() / 2] * 1e6;
    }
}
BENCHMARK(BM_ScriptTick)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
