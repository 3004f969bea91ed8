// Progress slots and imports at full size: 50,000 markers (25,000 per source, 40 categories
// each), 20,000 of them collected in each of two slots. Each figure has a baseline measured in
// the same run:
//   slot switch (overlay thread) vs  reading and parsing the next slot's file alone
//                                    (ProgressStore::load); with a pending save, also vs that
//                                    load plus the save of the slot left
//   import of 20,000 keys        vs  the same ProgressStore::load of a 20,000-key file; the
//   (worker thread)                  import reads each format: progress file, CSV, key list

#include <benchmark/benchmark.h>

#include <string>

#include "data/marker_store.h"
#include "data/progress_export.h"
#include "data/progress_import.h"
#include "log_capture.h"
#include "platform/files.h"
#include "scratch_folder.h"

namespace {

using namespace kmap;

constexpr int kMarkersPerSource = 25000;
constexpr int kCategories = 40;
constexpr int kCollected = 20000;

struct World {
    test::ScratchFolder scratch;
    std::filesystem::path folder = scratch.path();
    MarkerStore store;
    test::LogCapture quiet{test::LogCapture::Keep::nothing};

    World() {
        for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
            MarkerDatabase& db = store.databaseOf(source);
            db.loaded = true;
            for (int c = 0; c < kCategories; ++c) {
                Category category;
                category.source = source;
                category.name = "Category " + std::to_string(c);
                db.categories.push_back(category);
            }
            for (int i = 0; i < kMarkersPerSource; ++i) {
                Marker marker;
                marker.source = source;
                marker.id = 100000 + i;
                marker.key = markerKey(source, marker.id);
                marker.title = "Marker " + std::to_string(i);
                marker.categoryIndex = i % kCategories;
                ++db.categories[static_cast<size_t>(marker.categoryIndex)].total;
                db.markers.push_back(marker);
            }
        }
        store.progress.backups.enabled = false;
        // Slot 1 holds the first 20,000 markers, slot 2 the last 20,000.
        writeSlot(1, 0);
        writeSlot(2, 2 * kMarkersPerSource - kCollected);
        store.bindProgressSlot(folder, 1);
        (void)store.progress.load(store.progress.path);
        store.recountCollected();
    }

    void writeSlot(int32_t slot, int first) {
        ProgressStore progress;
        for (int i = first; i < first + kCollected; ++i) {
            const int32_t source = i < kMarkersPerSource ? kSourceGamersky : kSourceMapGenie;
            progress.collected.insert(
                store.databaseOf(source).markers[static_cast<size_t>(i % kMarkersPerSource)].key);
        }
        (void)platform::replaceFileAtomically(folder / progressFileName(slot),
                                              progress.serialize());
    }
};

World& world() {
    static World w;
    return w;
}

void BM_SlotSwitch(benchmark::State& state) {
    World& w = world();
    int32_t slot = w.store.progressSlot;
    for (auto _ : state) {
        slot = slot == 1 ? 2 : 1;
        benchmark::DoNotOptimize(w.store.switchProgressSlot(w.folder, slot));
    }
    state.counters["collected"] = static_cast<double>(w.store.progress.collected.size());
}
BENCHMARK(BM_SlotSwitch)->Unit(benchmark::kMillisecond);

// A save still owed when the player switches: the slot left is written first (measured as the
// save followed by the switch, which then owes nothing).
void BM_SlotSwitchWithPendingSave(benchmark::State& state) {
    World& w = world();
    int32_t slot = w.store.progressSlot;
    for (auto _ : state) {
        benchmark::DoNotOptimize(static_cast<bool>(w.store.saveProgress()));
        slot = slot == 1 ? 2 : 1;
        benchmark::DoNotOptimize(w.store.switchProgressSlot(w.folder, slot));
    }
}
BENCHMARK(BM_SlotSwitchWithPendingSave)->Unit(benchmark::kMillisecond);

void BM_SlotSwitchBaselineLoadOnly(benchmark::State& state) {
    World& w = world();
    ProgressStore progress;
    for (auto _ : state) {
        benchmark::DoNotOptimize(progress.load(w.folder / "progress-2.json"));
    }
}
BENCHMARK(BM_SlotSwitchBaselineLoadOnly)->Unit(benchmark::kMillisecond);

void BM_SlotSwitchBaselineLoadAndSave(benchmark::State& state) {
    World& w = world();
    ProgressStore progress;
    for (auto _ : state) {
        benchmark::DoNotOptimize(progress.load(w.folder / "progress-2.json"));
        benchmark::DoNotOptimize(static_cast<bool>(progress.save(w.folder / "progress-3.json")));
    }
}
BENCHMARK(BM_SlotSwitchBaselineLoadAndSave)->Unit(benchmark::kMillisecond);

// The three import formats of one 20,000-key slot, written once.
std::filesystem::path importFile(int format) {
    World& w = world();
    static const std::filesystem::path files[3] = {w.folder / "import" / "friend.json",
                                                   w.folder / "import" / "friend.csv",
                                                   w.folder / "import" / "friend.txt"};
    static bool written = false;
    if (!written) {
        (void)w.store.switchProgressSlot(w.folder, 1);
        std::string lines;
        for (const std::string& key : w.store.progress.collected) {
            lines += key + "\n";
        }
        (void)platform::createParentFolders(files[0]);
        (void)platform::replaceFileAtomically(files[0], w.store.progress.serialize());
        (void)platform::replaceFileAtomically(files[1], exportCsv(w.store));
        (void)platform::replaceFileAtomically(files[2], lines);
        written = true;
    }
    return files[format];
}

void BM_ImportRead(benchmark::State& state) {
    const std::filesystem::path file = importFile(static_cast<int>(state.range(0)));
    size_t keys = 0;
    for (auto _ : state) {
        const ImportedKeys read = readImportFile(file);
        keys = read.keys.size();
        benchmark::DoNotOptimize(read.ok);
    }
    state.counters["keys"] = static_cast<double>(keys);
    state.SetLabel(file.filename().string());
}
BENCHMARK(BM_ImportRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The merge the overlay thread does with what the worker read.
void BM_ImportMergeIntoEmptySlot(benchmark::State& state) {
    World& w = world();
    const ImportedKeys read = readImportFile(importFile(0));
    for (auto _ : state) {
        state.PauseTiming();
        w.store.progress.collected.clear();
        w.store.recountCollected();
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.store.mergeCollected(read.keys));
    }
}
BENCHMARK(BM_ImportMergeIntoEmptySlot)->Unit(benchmark::kMillisecond);

void BM_ImportBaselineProgressLoad(benchmark::State& state) {
    const std::filesystem::path file = importFile(0);
    ProgressStore progress;
    for (auto _ : state) {
        benchmark::DoNotOptimize(progress.load(file));
    }
}
BENCHMARK(BM_ImportBaselineProgressLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
