#include "game/probes.h"

#include <cstdio>

#include "core/log.h"
#include "core/natives.h"
#include "game/line_tokens.h"
#include "platform/files.h"

namespace kmap {

namespace {

constexpr uint64_t kSteadyTicks = 240;
constexpr size_t kNamesPerTick = 40;
constexpr size_t kEntriesPerTick = 24;

}  // namespace

void NameProbe::load(const std::filesystem::path& namesPath,
                     const std::filesystem::path& resultsPath) {
    resultsPath_ = resultsPath;
    if (auto text = platform::readWholeFile(namesPath)) {
        names_ = parseProbeNames(*text);
    }
    categoryNatives_ =
        nativeAvailable(native::getItemTurnedIn) && nativeAvailable(native::getItemCategory) &&
        nativeAvailable(native::getItemSubcategory) && nativeAvailable(native::getCategoryFound) &&
        nativeAvailable(native::getCategoryTotal);
    if (!names_.empty()) {
        logMessage("Game probe: %llu candidate names to try", logCount(names_.size()));
    }
}

void NameProbe::step(uint64_t validTicks) {
    if (finished() || validTicks <= kSteadyTicks) {
        return;
    }
    for (size_t n = 0; n < kNamesPerTick && next_ < names_.size(); ++n, ++next_) {
        uint32_t hash = probeNameHash(names_[next_]);
        int32_t collected = getItemCollected(hash);
        int32_t turned = -1;
        uint32_t category = 0;
        uint32_t sub = 0;
        int32_t found = -1;
        int32_t total = -1;
        if (categoryNatives_) {
            turned = getItemTurnedIn(hash);
            category = getItemCategory(hash);
            sub = getItemSubcategory(hash);
            found = getCategoryFound(category, sub);
            total = getCategoryTotal(category, sub);
        }
        char result[160];
        std::snprintf(result, sizeof result,
                      "%d turned_in=%d category=%08X sub=%08X category_found=%d/%d", collected,
                      turned, category, sub, found, total);
        results_.emplace_back(result);
    }
    if (!finished()) {
        return;
    }
    std::string report;
    size_t answered = 0;
    for (size_t i = 0; i < names_.size(); ++i) {
        report += results_[i];
        report += ' ';
        report += names_[i];
        report += '\n';
        if (results_[i].compare(0, 2, "0 ") != 0) {
            ++answered;
        }
    }
    (void)platform::replaceFileAtomically(resultsPath_, report);
    logMessage("Game probe: done, %llu of %llu names answered non-zero (probe_results.txt)",
               logCount(answered), logCount(names_.size()));
}

void StatProbe::load(const std::filesystem::path& entriesPath,
                     const std::filesystem::path& resultsPath, uint32_t storyHash) {
    resultsPath_ = resultsPath;
    storyHash_ = storyHash;
    if (auto text = platform::readWholeFile(entriesPath)) {
        entries_ = parseStatProbe(*text);
    }
    statNatives_ = nativeAvailable(native::isStatValid) && nativeAvailable(native::readStatBool) &&
                   nativeAvailable(native::readStatInt);
    logMessage("Stat probe: %llu statistics to read", logCount(entries_.size()));
}

void StatProbe::step(uint64_t validTicks, bool collectibleFirstPassComplete) {
    if (finished() || !collectibleFirstPassComplete || validTicks <= kSteadyTicks) {
        return;
    }
    if (!statNatives_) {
        logMessage("Stat probe: statistics natives not available, nothing read");
        next_ = entries_.size();
        return;
    }
    for (size_t n = 0; n < kEntriesPerTick && next_ < entries_.size(); ++n, ++next_) {
        const StatProbeEntry& entry = entries_[next_];
        std::string result;
        for (int owner = 0; owner < 2; ++owner) {
            StatKey key;
            key.nameHash = entry.hash;
            key.index = entry.index;
            key.owner = owner == 0 ? 0 : storyHash_;
            int32_t valid = isStatValid(&key) != 0 ? 1 : 0;
            int32_t value = 0;
            int32_t ok =
                (entry.isBool ? readStatBool(&key, &value) : readStatInt(&key, &value)) != 0 ? 1
                                                                                             : 0;
            char part[96];
            std::snprintf(part, sizeof part, " | owner %s: valid=%d ok=%d value=%d",
                          owner == 0 ? "0" : "story000", valid, ok, value);
            result += part;
        }
        results_.push_back(std::move(result));
    }
    if (finished()) {
        finish();
    }
}

void StatProbe::finish() {
    if (results_.empty()) {
        return;
    }
    std::string report;
    std::vector<std::string> lines;
    std::vector<std::string_view> names;
    lines.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        lines.push_back(entries_[i].name + results_[i]);
        report += lines.back();
        report += '\n';
        names.emplace_back(entries_[i].name);
    }
    (void)platform::replaceFileAtomically(resultsPath_, report);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const std::string& name = entries_[i].name;
        if (name.size() > 5 && name.compare(0, 6, "count.") == 0) {
            logMessage("Stat probe: %s", lines[i].c_str());
        }
    }
    for (const StatProbeGroup& group : summarizeStatProbe(names, results_)) {
        logMessage(
            "Stat probe: %s: %d line(s); owner 0: %d answered, %d non-zero; owner story000: %d "
            "answered, %d non-zero",
            group.key.c_str(), group.lines, group.ownerZeroAnswered, group.ownerZeroNonZero,
            group.ownerStoryAnswered, group.ownerStoryNonZero);
    }
    logMessage("Stat probe: done (stat_probe_results.txt)");
}

}  // namespace kmap
