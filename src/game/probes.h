#pragma once
// The two diagnostic probes of the script thread, each run once in the background when its input
// is present:
// - the name probe asks the item natives about every candidate name of probe_names.txt (40 per
//   tick) and writes probe_results.txt;
// - the stat probe reads every statistic of data/stat_probe.txt for the owners 0 and
//   "story000" (24 entries per tick) and writes stat_probe_results.txt with a summary in the log.
// Both wait until the player has been steady for more than 240 ticks. Script thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/probe_files.h"

namespace kmap {

class NameProbe {
public:
    // Reads the names (logging their count when there are any) and notes whether the category
    // natives are there. `resultsPath` is where the report goes.
    void load(const std::filesystem::path& namesPath, const std::filesystem::path& resultsPath);

    void step(uint64_t validTicks);

    bool finished() const { return next_ >= names_.size(); }
    size_t nameCount() const { return names_.size(); }

private:
    std::vector<std::string> names_;
    std::vector<std::string> results_;
    size_t next_ = 0;
    bool categoryNatives_ = false;
    std::filesystem::path resultsPath_;
};

class StatProbe {
public:
    // Reads the entries and logs "Stat probe: %zu statistics to read" (also with 0).
    void load(const std::filesystem::path& entriesPath, const std::filesystem::path& resultsPath,
              uint32_t storyHash);

    // `collectibleFirstPassComplete` is the collectible scan's first-pass flag.
    void step(uint64_t validTicks, bool collectibleFirstPassComplete);

    bool finished() const { return next_ >= entries_.size(); }
    size_t entryCount() const { return entries_.size(); }

private:
    void finish();

    std::vector<StatProbeEntry> entries_;
    std::vector<std::string> results_;
    size_t next_ = 0;
    bool statNatives_ = false;
    uint32_t storyHash_ = 0;
    std::filesystem::path resultsPath_;
};

}  // namespace kmap
