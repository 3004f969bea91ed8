#pragma once
// Readers of the two diagnostic probe inputs and the stat probe's summary. Pure text work; the
// probes that ask the game live in probes.h.
//
// probe_names.txt: one candidate name per line; trailing '\r' and spaces are cut; empty lines
// and lines starting with "#" are skipped.
// stat_probe.txt: "name type hash index" per line; type "int" or "bool" exactly, hash and index
// "0x" and hexadecimal digits; any line that does not fit (or whose name starts with "#") is
// skipped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kmap {

std::vector<std::string> parseProbeNames(std::string_view text);

// The id a probe name stands for: "0x..." is read as a hexadecimal number (digits up to the
// first other character), any other name is its textHash.
uint32_t probeNameHash(std::string_view name);

struct StatProbeEntry {
    std::string name;
    bool isBool = false;
    uint32_t hash = 0;
    uint32_t index = 0;
};

std::vector<StatProbeEntry> parseStatProbe(std::string_view text);

struct StatProbeGroup {
    std::string key;
    int lines = 0;
    int ownerZeroAnswered = 0;
    int ownerZeroNonZero = 0;
    int ownerStoryAnswered = 0;
    int ownerStoryNonZero = 0;
};

// The group an entry name belongs to: the name without its last "." part when that part is
// exactly 8 hexadecimal digits, else the whole name.
std::string_view statProbeGroupKey(std::string_view name);

// Groups in order of first appearance, counted from each entry's result line
// (" | owner 0: valid=%d ok=%d value=%d | owner story000: ..."). `names` and `results` are
// parallel lists.
std::vector<StatProbeGroup> summarizeStatProbe(const std::vector<std::string_view>& names,
                                               const std::vector<std::string>& results);

}  // namespace kmap
