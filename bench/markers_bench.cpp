// Marker data at full size: 25,000 generated markers per source with Chinese (Gamersky) and
// English (MapGenie) texts. Each figure has a baseline measured in the same run:
//   load          vs  reading the two files and parsing them as JSON only
//   nearby query  vs  one plain pass over all marker positions
//   progress save vs  the atomic replace of the same bytes alone (also with the daily backup:
//                     a later save of the day, and a first one, which copies the old file)
// Peak memory of the load is measured in a fresh child process (this program re-run with
// --rss-probe), so the generator's own memory does not count.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/json.h"
#include "data/marker_store.h"
#include "log_capture.h"
#include "platform/files.h"
#include "scratch_folder.h"

namespace {

constexpr int kMarkersPerSource = 25000;
constexpr double kWorldHalfSize = 4000.0;  // metres; the map is 8 km across

const char* const kChineseCategories[] = {"藏身处", "随机事件", "彩蛋",     "出众载具", "改款武器",
                                          "收藏卡", "雕塑",     "壁画",     "火烈鸟",   "达布隆",
                                          "冥想",   "广告牌",   "水下发现", "杂志",     "商店",
                                          "加油站", "银行",     "服装店",   "理发店",   "纹身店"};
const char* const kChinesePlaces[] = {"码头", "老城区", "机场", "海滩",   "高速公路",
                                      "港口", "沼泽",   "山顶", "工业区", "购物中心"};
const char* const kChinesePhrases[] = {
    "位于仓库屋顶，需要攀爬集装箱才能到达。", "藏在桥下的阴影里，白天更容易发现。",
    "在停车场二楼的角落，靠近电梯。",         "沿着海岸线向北走，在灯塔旁边。",
    "需要先完成主线任务才能进入该区域。",     "夜间会有警察巡逻，请小心行动。"};
const char* const kEnglishCategories[] = {
    "Hidden Package", "Spray Tag",   "Flamingo",    "Billboard",    "Street Art",
    "Safehouse",      "Ammunition",  "Gas Station", "Bank",         "Clothing Store",
    "Barber",         "Tattoo Shop", "Stunt Jump",  "Treasure",     "Magazine",
    "Mural",          "Sculpture",   "Doubloon",    "Random Event", "Playlist"};
const char* const kEnglishPlaces[] = {"Docks",   "Old Town", "Airport", "Beach",   "Highway",
                                      "Harbour", "Swamp",    "Summit",  "Foundry", "Mall"};
const char* const kEnglishPhrases[] = {
    "On the warehouse roof; climb the shipping containers to reach it.",
    "Hidden in the shadow under the bridge, easier to spot by day.",
    "Second floor of the parking garage, in the corner by the elevator.",
    "Follow the coast north; it sits next to the lighthouse.",
    "The area opens after the main story mission.",
    "Police patrol here at night, so move carefully."};

struct GeneratedKeys {
    std::vector<std::string> keys;  // every marker key of both sources
};

std::string number(double value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}

// One data file in the shipped schema.
std::string generateDataFile(int32_t source, std::mt19937& random, GeneratedKeys& generated) {
    const bool chinese = source == kmap::kSourceGamersky;
    const char* const* categoryNames = chinese ? kChineseCategories : kEnglishCategories;
    const char* const* places = chinese ? kChinesePlaces : kEnglishPlaces;
    const char* const* phrases = chinese ? kChinesePhrases : kEnglishPhrases;
    constexpr int kGroups = 5;
    constexpr int kCategoriesPerGroup = 4;
    const char* const groupNames[kGroups] = {
        chinese ? "重要收集品" : "Collectibles", chinese ? "地点" : "Points of Interest",
        chinese ? "收藏" : "Treasure Hunts", chinese ? "商店" : "Shops",
        chinese ? "其他" : "Other"};

    std::string out = "{\"groups\":[";
    for (int g = 0; g < kGroups; ++g) {
        out += g ? "," : "";
        out += "{\"id\":" + std::to_string(g + 1) +
               ",\"name\":" + kmap::quoteJsonString(groupNames[g]) +
               ",\"color\":\"#38e8ff\",\"categories\":[";
        for (int c = 0; c < kCategoriesPerGroup; ++c) {
            const int index = g * kCategoriesPerGroup + c;
            out += c ? "," : "";
            out += "{\"id\":" + std::to_string(100 + index) +
                   ",\"name\":" + kmap::quoteJsonString(categoryNames[index]) + ",\"iconRect\":[" +
                   std::to_string(index % 8 * 64) + "," + std::to_string(index / 8 * 64) +
                   ",64,64]}";
        }
        out += "]}";
    }
    out += "],\"regions\":[";
    for (int r = 0; r < 40; ++r) {
        out += r ? "," : "";
        out +=
            "{\"name\":" +
            kmap::quoteJsonString(std::string(places[r % 10]) + " " + std::to_string(r / 10 + 1)) +
            ",\"tx\":" + number(r / 40.0) + ",\"ty\":" + number(1.0 - r / 40.0) + "}";
    }
    out += "],\"markers\":[";
    std::uniform_real_distribution<double> coordinate(-kWorldHalfSize, kWorldHalfSize);
    std::uniform_int_distribution<int> pick(0, 1 << 20);
    const int64_t firstId = chinese ? 800000 : 300000;
    for (int i = 0; i < kMarkersPerSource; ++i) {
        const int category = pick(random) % (kGroups * kCategoriesPerGroup);
        const int64_t id = firstId + i;
        const double wx = coordinate(random);
        const double wy = coordinate(random);
        std::string title = std::string(categoryNames[category]) + " #" + std::to_string(i + 1);
        std::string desc = std::string(places[pick(random) % 10]) + (chinese ? "：" : ": ") +
                           phrases[pick(random) % 6];
        out += i ? "," : "";
        out += "{\"id\":" + std::to_string(id) + ",\"catId\":" + std::to_string(100 + category) +
               ",\"title\":" + kmap::quoteJsonString(title) +
               ",\"desc\":" + kmap::quoteJsonString(desc) +
               ",\"tx\":" + number((wx + kWorldHalfSize) / (2 * kWorldHalfSize)) +
               ",\"ty\":" + number((kWorldHalfSize - wy) / (2 * kWorldHalfSize)) +
               ",\"wx\":" + number(wx) + ",\"wy\":" + number(wy) + "}";
        generated.keys.push_back(kmap::markerKey(source, id));
    }
    out += "]}";
    return out;
}

struct World {
    kmap::test::ScratchFolder scratch{"markers-bench"};
    std::filesystem::path folder = scratch.path();
    GeneratedKeys generated;
    size_t bytes = 0;

    World() {
        std::mt19937 random(1234);
        for (int32_t source : {kmap::kSourceGamersky, kmap::kSourceMapGenie}) {
            const std::string text = generateDataFile(source, random, generated);
            bytes += text.size();
            const auto name = source == kmap::kSourceGamersky ? "gamersky.json" : "mapgenie.json";
            if (!kmap::platform::createParentFolders(folder / "data" / name) ||
                !kmap::platform::replaceFileAtomically(folder / "data" / name, text)) {
                std::fprintf(stderr, "cannot write the generated data files\n");
                std::exit(1);
            }
        }
    }
};

World& world() {
    static World instance;
    return instance;
}

void BM_LoadAll(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        kmap::MarkerStore store;
        benchmark::DoNotOptimize(store.loadAll(w.folder));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.bytes));
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond);

void BM_LoadAllBaselineReadAndParseJsonOnly(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        for (const char* name : {"gamersky.json", "mapgenie.json"}) {
            const auto text = kmap::platform::readWholeFile(w.folder / "data" / name);
            kmap::JsonValue root;
            benchmark::DoNotOptimize(kmap::parseJson(*text, root));
        }
    }
}
BENCHMARK(BM_LoadAllBaselineReadAndParseJsonOnly)->Unit(benchmark::kMillisecond);

struct LoadedStore {
    kmap::MarkerStore store;
    LoadedStore() {
        (void)store.loadAll(world().folder);
        for (auto& db : store.databases) {
            kmap::setAllVisible(db, true);  // the worst case: every marker passes the filter
        }
    }
};

LoadedStore& loaded() {
    static LoadedStore instance;
    return instance;
}

// Positions the player might stand at, cycled through.
std::vector<std::pair<double, double>> probePositions() {
    std::mt19937 random(99);
    std::uniform_real_distribution<double> coordinate(-kWorldHalfSize, kWorldHalfSize);
    std::vector<std::pair<double, double>> positions(64);
    for (auto& p : positions) {
        p = {coordinate(random), coordinate(random)};
    }
    return positions;
}

void BM_NearbyUncollected(benchmark::State& state) {
    const kmap::MarkerStore& store = loaded().store;
    const auto positions = probePositions();
    const double radius = static_cast<double>(state.range(0));
    std::vector<kmap::NearbyMarker> rows;
    size_t i = 0;
    for (auto _ : state) {
        const auto& [x, y] = positions[i++ % positions.size()];
        store.nearbyUncollected(kmap::DataSource::Both, x, y, radius, 40, rows);
        benchmark::DoNotOptimize(rows.data());
    }
}
// 300 m is the default minimap range, 5000 m its maximum (most of the map).
BENCHMARK(BM_NearbyUncollected)->Arg(300)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_NearbyBaselinePlainPass(benchmark::State& state) {
    const kmap::MarkerStore& store = loaded().store;
    const auto positions = probePositions();
    size_t i = 0;
    for (auto _ : state) {
        const auto& [x, y] = positions[i++ % positions.size()];
        int inside = 0;
        for (const auto& db : store.databases) {
            for (const auto& m : db.markers) {
                inside += std::hypot(m.wx - x, m.wy - y) <= 300.0;
            }
        }
        benchmark::DoNotOptimize(inside);
    }
}
BENCHMARK(BM_NearbyBaselinePlainPass)->Unit(benchmark::kMicrosecond);

void BM_MarkCollected100(benchmark::State& state) {
    kmap::MarkerStore& store = loaded().store;
    const bool save = state.range(0) != 0;
    store.progress.path = world().folder / "progress.json";
    const auto& all = world().generated.keys;
    std::vector<std::string> keys;
    for (size_t i = 0; i < 100; ++i) {
        keys.push_back(all[i * (all.size() / 100)]);
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (const std::string& key : keys) {
            store.progress.collected.erase(key);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.markCollected(keys, save));
    }
}
BENCHMARK(BM_MarkCollected100)->Arg(0)->Arg(1)->ArgName("save")->Unit(benchmark::kMicrosecond);

kmap::ProgressStore& progressOf5000() {
    static kmap::ProgressStore store;
    if (store.collected.empty()) {
        const auto& all = world().generated.keys;
        for (size_t i = 0; i < 5000; ++i) {
            store.collected.insert(all[i * 10]);
        }
    }
    return store;
}

void BM_ProgressSave5000(benchmark::State& state) {
    kmap::ProgressStore& store = progressOf5000();
    const auto path = world().folder / "progress-5000.json";
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.save(path));
    }
}
BENCHMARK(BM_ProgressSave5000)->Unit(benchmark::kMicrosecond);

// Backups on: range 0 saves again on the same day (the copy is made once), range 1 saves on a
// new day each time (every save copies the old file and prunes the fourteen newest).
void BM_ProgressSaveWithBackups5000(benchmark::State& state) {
    kmap::ProgressStore& store = progressOf5000();
    const auto path = world().folder / "progress-5000-backed-up.json";
    const bool newDay = state.range(0) != 0;
    kmap::platform::CalendarDate day{2000, 1, 1};
    store.backups.folder = world().folder / "backups";
    store.backups.stem = "progress";
    store.backups.extension = ".json";
    store.backups.today = [&] {
        if (newDay) {
            using namespace std::chrono;
            const year_month_day next{
                sys_days{year_month_day{year(day.year), month(static_cast<unsigned>(day.month)),
                                        std::chrono::day(static_cast<unsigned>(day.day))}} +
                days(1)};
            day = {static_cast<int>(next.year()), static_cast<int>(unsigned(next.month())),
                   static_cast<int>(unsigned(next.day()))};
        }
        return day;
    };
    (void)store.save(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.save(path));
    }
    // Backups off again for the other benchmarks of this store.
    store.backups.folder.clear();
    store.backups.today = kmap::platform::localDate;
}
BENCHMARK(BM_ProgressSaveWithBackups5000)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("new_day")
    ->Unit(benchmark::kMicrosecond);

void BM_ProgressSaveBaselineReplaceOnly(benchmark::State& state) {
    const std::string bytes = progressOf5000().serialize();
    const auto path = world().folder / "progress-5000-baseline.json";
    for (auto _ : state) {
        benchmark::DoNotOptimize(kmap::platform::replaceFileAtomically(path, bytes));
    }
}
BENCHMARK(BM_ProgressSaveBaselineReplaceOnly)->Unit(benchmark::kMicrosecond);

void BM_ProgressSerialize5000(benchmark::State& state) {
    kmap::ProgressStore& store = progressOf5000();
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.serialize());
    }
}
BENCHMARK(BM_ProgressSerialize5000)->Unit(benchmark::kMicrosecond);

long maxRssKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child: load both files once and print the peak resident size before and after.
int rssProbe(const char* folder) {
    const long before = maxRssKilobytes();
    kmap::MarkerStore store;
    const bool ok = store.loadAll(folder);
    const long after = maxRssKilobytes();
    long pages = 0;
    long residentPages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &residentPages) != 2) {
            residentPages = 0;
        }
        std::fclose(statm);
    }
    const long resident = residentPages * (::sysconf(_SC_PAGESIZE) / 1024);
    std::printf("%ld %ld %ld %d %zu\n", before, after, resident, ok ? 1 : 0,
                store.databases[0].markers.size() + store.databases[1].markers.size());
    return ok ? 0 : 1;
}

void reportPeakRss() {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return;
    }
    const std::string folder = world().folder.string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::execl("/proc/self/exe", "markers_bench", "--rss-probe", folder.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[256] = {};
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer - 1);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    long before = 0;
    long after = 0;
    long resident = 0;
    int ok = 0;
    size_t markers = 0;
    if (got > 0 &&
        std::sscanf(buffer, "%ld %ld %ld %d %zu", &before, &after, &resident, &ok, &markers) == 5) {
        std::printf(
            "peak RSS loading %zu markers (%.1f MB of JSON): %.1f MB in all, %.1f MB above "
            "the %.1f MB before the load; %.1f MB resident once loaded%s\n",
            markers, world().bytes / 1e6, after / 1024.0, (after - before) / 1024.0,
            before / 1024.0, resident / 1024.0, ok ? "" : " [load failed]");
    } else {
        std::printf("peak RSS probe failed\n");
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const kmap::test::LogCapture quiet(kmap::test::LogCapture::Keep::nothing);
    if (argc == 3 && std::strcmp(argv[1], "--rss-probe") == 0) {
        return rssProbe(argv[2]);
    }
    reportPeakRss();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
