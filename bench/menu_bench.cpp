// The menu panel and the marker search on the sample data (assets/KarvonaMap), its MapGenie
// markers repeated over the 8 x 8 km map until there are enough. Each figure has a baseline
// measured in the same run:
//   a frame with the map open and the menu on one tab (10,000 markers)
//       vs  the same frame with the menu closed
//   searchMarkers over 20,000 markers, without a language file and with the French one, over
//   the packed texts of the database (packed:1) and through the markers' records (packed:0)
//       vs  one pass over the markers that looks for the query in each lowered title, and
//       vs  one pass that reads every byte of each lowered title and description
//   the same search with 2,000 notes on the markers
//       vs  without notes
// "allocs/frame" counts heap allocations per frame once warm.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "alloc_counter.h"
#include "ui/frame.h"
#include "ui/menu_panel.h"
#include "ui/overlay_state.h"
#include "model/search.h"

namespace kmap {
namespace {

// The sample's MapGenie markers, then copies of them shifted across the map, `count` in all;
// French marker texts applied when `french` is set (as a loaded language file would).
std::unique_ptr<OverlayState> makeState(size_t count, bool french) {
    auto state = std::make_unique<OverlayState>();
    const std::filesystem::path folder =
        std::filesystem::path(KMAP_SOURCE_DIR) / "assets" / "KarvonaMap";
    if (!state->markers.loadAll(folder)) {
        return nullptr;
    }
    if (french) {
        state->markers.applyMarkerTexts(folder / "data", "fr");
    }
    MarkerDatabase& database = state->markers.databaseOf(kSourceMapGenie);
    const size_t sample = database.markers.size();
    for (size_t i = sample; i < count; ++i) {
        Marker copy = database.markers[i % sample];
        copy.id += static_cast<int64_t>(i / sample) * 1000000;
        copy.key = markerKey(kSourceMapGenie, copy.id);
        copy.wx =
            std::fmod(copy.wx + 4000.0 + 613.0 * static_cast<double>(i / sample), 8000.0) - 4000.0;
        database.markers.push_back(std::move(copy));
    }
    database.markers.resize(count);
    database.indexSearchText();  // as a load of that many markers would leave it
    state->settings.source = DataSource::MapGenie;
    state->strings.load(folder / "data" / "lang", french ? "fr" : "en");

    // An open map showing 4000 m from top to bottom around the centre of the world.
    MapView& view = state->mapView;
    view.valid = true;
    view.open = true;
    const float scale = 1080.0f / 4000.0f;
    view.matrix[0][0] = scale;
    view.matrix[1][1] = -scale;
    view.matrix[3][0] = 960.0f;
    view.matrix[3][1] = 540.0f;
    view.matrix[3][3] = 1.0f;
    return state;
}

void BM_MenuFrame(benchmark::State& run) {
    auto state = makeState(10000, false);
    if (state == nullptr) {
        run.SkipWithError("the sample data could not be loaded");
        return;
    }
    const int tab = static_cast<int>(run.range(0));
    state->menuOpen = tab >= 0;
    state->menuTab = static_cast<MenuTab>(tab < 0 ? 0 : tab);
    state->searchText = u"card";
    state->searchDirty = true;
    state->mouseX = 150.0f;
    state->mouseY = 400.0f;
    PlayerState player;
    player.valid = true;
    for (int warm = 0; warm < 5; ++warm) {
        drawFrame(*state, player, 1920.0f, 1080.0f);
    }
    const uint64_t before = bench::allocations.load();
    uint64_t frames = 0;
    for (auto _ : run) {
        drawFrame(*state, player, 1920.0f, 1080.0f);
        ++frames;
    }
    run.counters["allocs/frame"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(frames);
    run.counters["rows"] = static_cast<double>(state->menuRows.size());
    run.counters["commands"] = static_cast<double>(state->drawList.size());
}
// -1: the menu closed (the baseline); 0 Filters, 1 Search, 2 Settings.
BENCHMARK(BM_MenuFrame)
    ->ArgName("tab")
    ->Arg(-1)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The queries: one that matches a few titles, one that matches nothing (every test runs).
const char16_t* const kQueries[] = {u"card", u"qwx"};

void BM_SearchMarkers(benchmark::State& run) {
    const bool french = run.range(0) != 0;
    auto state = makeState(20000, french);
    if (state == nullptr) {
        run.SkipWithError("the sample data could not be loaded");
        return;
    }
    if (run.range(2) == 0) {
        // Without the packed texts every marker is searched through its record.
        state->markers.databaseOf(kSourceMapGenie).searchText = MarkerSearchText();
    }
    const std::u16string_view query = kQueries[run.range(1)];
    std::vector<MarkerRef> results;
    for (auto _ : run) {
        searchMarkers(state->markers, DataSource::MapGenie, query, false, 0.0, 0.0,
                      kSearchResultLimit, state->strings.locale, results);
        benchmark::DoNotOptimize(results.data());
    }
    run.counters["results"] = static_cast<double>(results.size());
}
BENCHMARK(BM_SearchMarkers)
    ->ArgNames({"french", "query", "packed"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

// The search with marker_notes on and every tenth marker noted (2,000 notes, some holding the
// query), against the same search without notes (notes:0): the target is at most 1.2x.
void BM_SearchWithNotes(benchmark::State& run) {
    const bool french = run.range(0) != 0;
    auto state = makeState(20000, french);
    if (state == nullptr) {
        run.SkipWithError("the sample data could not be loaded");
        return;
    }
    const bool notes = run.range(2) != 0;
    if (notes) {
        const MarkerDatabase& database = state->markers.databaseOf(kSourceMapGenie);
        for (size_t i = 0; i < database.markers.size(); i += 10) {
            (void)state->markers.notes.set(database.markers[i].key,
                                           i % 70 == 0 ? "the card is behind the crates"
                                                       : "needs the boat, locked until chapter 3");
        }
        state->markers.indexNotes();
    }
    const std::u16string_view query = kQueries[run.range(1)];
    std::vector<MarkerRef> results;
    for (auto _ : run) {
        searchMarkers(state->markers, DataSource::MapGenie, query, false, 0.0, 0.0,
                      kSearchResultLimit, state->strings.locale, results,
                      SearchExtras{false, notes});
        benchmark::DoNotOptimize(results.data());
    }
    run.counters["results"] = static_cast<double>(results.size());
}
BENCHMARK(BM_SearchWithNotes)
    ->ArgNames({"french", "query", "notes"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Baseline: one pass over the markers looking for the query in each lowered title.
void BM_TitlePass(benchmark::State& run) {
    auto state = makeState(20000, false);
    if (state == nullptr) {
        run.SkipWithError("the sample data could not be loaded");
        return;
    }
    const std::string query = run.range(0) == 0 ? "card" : "qwx";
    const auto& markers = state->markers.databaseOf(kSourceMapGenie).markers;
    for (auto _ : run) {
        size_t found = 0;
        for (const Marker& marker : markers) {
            found += marker.titleLower.find(query) != std::string::npos;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_TitlePass)->ArgName("query")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Second baseline: one pass that reads every byte of each marker's lowered title and
// description (a search for a byte none holds), the memory any search without a language file
// must read.
void BM_TextPass(benchmark::State& run) {
    auto state = makeState(20000, false);
    if (state == nullptr) {
        run.SkipWithError("the sample data could not be loaded");
        return;
    }
    const auto& markers = state->markers.databaseOf(kSourceMapGenie).markers;
    for (auto _ : run) {
        size_t found = 0;
        for (const Marker& marker : markers) {
            found += marker.titleLower.find('\x01') != std::string::npos;
            found += marker.desc.find('\x01') != std::string::npos;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_TextPass)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kmap
BENCHMARK_MAIN();
