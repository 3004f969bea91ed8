// stat_probe.txt reader and the summary of result lines: any bytes, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/probe_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto entries = kmap::parseStatProbe(text);
    std::vector<std::string_view> names;
    std::vector<std::string> results;
    for (const auto& entry : entries) {
        if (entry.name.empty() || entry.name[0] == '#') {
            std::abort();
        }
        names.push_back(entry.name);
        // The fuzz input doubles as result text for the summary's reader.
        results.emplace_back(text.substr(0, 200));
    }
    auto groups = kmap::summarizeStatProbe(names, results);
    int lines = 0;
    for (const auto& group : groups) {
        lines += group.lines;
    }
    if (static_cast<size_t>(lines) != entries.size()) {
        std::abort();
    }
    return 0;
}
