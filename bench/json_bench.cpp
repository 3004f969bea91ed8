// Parsing a 5 MB marker data file: our JSON reader against nlohmann::json and RapidJSON in the
// same run (the two are used here only, never in the plug-in). The document is generated with
// the shape of a data file: groups with categories and icon rectangles, regions, and markers
// with ids, texts (some Chinese, some escaped) and four coordinates. Then one long title of
// escapes against a plain title of the same length, at growing lengths.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

#include "data/json.h"

namespace {

std::string markerDocument(size_t targetBytes) {
    uint64_t state = 0x2545F4914F6CDD1Dull;
    const auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const auto real = [&next](double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(next() % 1000000007) / 1000000007.0;
    };
    static const char* const kWords[] = {"Card",  "Mural",    "Stunt Jump", "Safehouse",
                                         "ATM",   "收藏卡",   "火烈鸟",     "改款武器",
                                         "Beach", "Downtown", "Harbour",    "藏身处"};
    const auto words = [&next](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += i ? " " : "";
            text += kWords[next() % 12];
        }
        return text;
    };
    char buffer[512];
    std::string doc = "{\n  \"groups\": [\n";
    for (int g = 0; g < 12; ++g) {
        std::snprintf(
            buffer, sizeof buffer,
            "%s    {\"id\": %d, \"name\": \"%s\", \"color\": \"#%06X\", \"categories\": [",
            g ? ",\n" : "", g + 1, words(2).c_str(), static_cast<unsigned>(next() & 0xFFFFFF));
        doc += buffer;
        for (int c = 0; c < 8; ++c) {
            std::snprintf(buffer, sizeof buffer,
                          "%s{\"id\": %d, \"name\": \"%s\", \"iconRect\": [%d, %d, 32, 32]}",
                          c ? ", " : "", g * 100 + c, words(2).c_str(), c * 32, g * 32);
            doc += buffer;
        }
        doc += "]}";
    }
    doc += "\n  ],\n  \"regions\": [\n";
    for (int r = 0; r < 40; ++r) {
        std::snprintf(buffer, sizeof buffer, "%s    {\"name\": \"%s\", \"tx\": %.6f, \"ty\": %.6f}",
                      r ? ",\n" : "", words(1).c_str(), real(0, 1), real(0, 1));
        doc += buffer;
    }
    doc += "\n  ],\n  \"markers\": [\n";
    for (int64_t id = 100000; doc.size() < targetBytes; ++id) {
        std::snprintf(
            buffer, sizeof buffer,
            "%s    {\"id\": %lld, \"catId\": %d, \"title\": \"%s #%lld\", \"desc\": \"%s\\n"
            "Found \\\"near\\\" the %s \\u00e9.\", \"tx\": %.8f, \"ty\": %.8f, \"wx\": %.3f, "
            "\"wy\": %.3f}",
            id > 100000 ? ",\n" : "", static_cast<long long>(id), static_cast<int>(next() % 1200),
            words(2).c_str(), static_cast<long long>(id), words(6).c_str(), words(1).c_str(),
            real(0, 1), real(0, 1), real(-4000, 4000), real(-4000, 4000));
        doc += buffer;
    }
    doc += "\n  ]\n}\n";
    return doc;
}

const std::string& document() {
    static const std::string doc = markerDocument(5 * 1024 * 1024);
    return doc;
}

void parseRepeatedly(benchmark::State& state, const std::string& doc) {
    for (auto _ : state) {
        kmap::JsonValue value;
        if (!kmap::parseJson(doc, value)) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(value.members.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void ourReader(benchmark::State& state) {
    parseRepeatedly(state, document());
}

void nlohmannJson(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        const nlohmann::json value = nlohmann::json::parse(doc, nullptr, false);
        if (value.is_discarded()) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(value.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void rapidJson(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        rapidjson::Document value;
        value.Parse(doc.c_str(), doc.size());
        if (value.HasParseError()) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(value.MemberCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

// One title of `bytes` bytes: all "\\n" escapes, or plain letters. The reader's cost per byte
// should not depend on how many escapes a string holds, nor grow with its length.
std::string titleDocument(size_t bytes, bool escaped) {
    std::string doc = "{\"title\":\"";
    for (size_t i = 0; i < bytes / 2; ++i) {
        doc += escaped ? "\\n" : "ab";
    }
    doc += "\"}";
    return doc;
}

void escapedTitle(benchmark::State& state) {
    parseRepeatedly(state, titleDocument(static_cast<size_t>(state.range(0)), true));
}

void plainTitle(benchmark::State& state) {
    parseRepeatedly(state, titleDocument(static_cast<size_t>(state.range(0)), false));
}

}  // namespace

BENCHMARK(escapedTitle)
    ->RangeMultiplier(4)
    ->Range(256 << 10, 4 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(plainTitle)->RangeMultiplier(4)->Range(256 << 10, 4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(ourReader)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmannJson)->Unit(benchmark::kMillisecond);
BENCHMARK(rapidJson)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
