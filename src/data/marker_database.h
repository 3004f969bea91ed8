#pragma once
// The markers of one data source: groups, categories, regions and markers as read from one
// data file ("gamersky.json" or "mapgenie.json", one schema for both; docs/data-files.md).
// Loading happens once on the overlay thread; afterwards only the visibility and expansion
// flags, the collected counts and the local texts change, all on that thread. Nothing here
// takes a lock.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kmap {

// The two sources as stored in MarkerDatabase::source and MarkerRef::source.
inline constexpr int32_t kSourceGamersky = 0;
inline constexpr int32_t kSourceMapGenie = 1;

// Keys of collected markers ("gs:" or "mg:" followed by the decimal id).
using KeySet = std::unordered_set<std::string>;

// How every other part of the plug-in names a marker. source 1 selects MapGenie, any other
// value Gamersky; a negative index names no marker.
struct MarkerRef {
    int32_t source = kSourceGamersky;
    int32_t index = -1;

    friend bool operator==(const MarkerRef&, const MarkerRef&) = default;
};

struct Group {
    int32_t id = 0;
    int32_t source = kSourceGamersky;
    std::string name;
    std::u16string displayName;
    std::u16string localName;  // empty unless the language texts give one
    uint32_t color = 0x38E8FF;
    bool expanded = false;  // unfolded in the menu
    std::vector<int32_t> categoryIndices;
};

struct Category {
    int32_t id = 0;
    int32_t groupIndex = 0;
    int32_t source = kSourceGamersky;
    std::string name;
    std::u16string displayName;
    std::u16string localName;
    uint32_t color = 0x38E8FF;
    std::array<int32_t, 4> iconRect{};  // x, y, width, height in the source's icon atlas
    bool visible = false;
    int32_t total = 0;      // markers whose categoryIndex points here
    int32_t collected = 0;  // of those, the ones whose key is collected; never below 0
};

struct Marker {
    int64_t id = 0;
    int32_t source = kSourceGamersky;
    int32_t catId = 0;
    int32_t categoryIndex = -1;  // -1 when catId names no category
    std::string key;
    std::string title;
    std::u16string displayTitle;
    std::u16string localTitle;
    std::string titleLower;  // title with only A-Z lowered, for searching
    std::string desc;
    std::u16string displayDesc;
    std::u16string localDesc;
    double tx = 0.0;  // normalised map position
    double ty = 0.0;
    double wx = 0.0;  // world position in metres: drawn, searched and measured
    double wy = 0.0;
    int32_t placeIndex = -1;  // the region it belongs to (data/places.h); -1 none ("Elsewhere")
};

struct Region {
    std::string name;
    std::u16string displayName;
    double tx = 0.0;
    double ty = 0.0;
    // Set with the markers' places: the mean world position of the region's markers (where the
    // tracker measures a place from) and how many belong to it.
    double wx = 0.0;
    double wy = 0.0;
    int32_t markerCount = 0;
};

// How many records one data file may give. Far above real data (the largest file seen, 200 MB,
// holds 875,000 markers, a few hundred categories and a few dozen regions), and low enough that
// a file of empty records cannot take the process's memory: 2,000,000 markers are at most
// about 0.6 GB when every one is empty.
struct MarkerLimits {
    size_t markers = 2'000'000;
    size_t groups = 100'000;
    size_t categories = 100'000;  // of all groups together
    size_t regions = 100'000;     // named ones
};

// The texts that a search without a language file reads, packed so that one search scans
// contiguous memory rather than three heap blocks per marker: for each marker in stored order
// its `titleLower`, then its `desc` with A-Z lowered. It covers the markers that were there
// when it was built (`parse` builds it); markers added later are searched through their records.
struct MarkerSearchText {
    std::string text;
    // Marker i: title from bounds[2i], description from bounds[2i + 1], up to bounds[2i + 2].
    std::vector<uint32_t> bounds;
    std::vector<int32_t> categoryIndices;  // marker i's categoryIndex

    size_t markerCount() const { return categoryIndices.size(); }
};

struct MarkerDatabase {
    int32_t source = kSourceGamersky;
    bool loaded = false;
    bool cut = false;  // the file held more records than the limits: only the first were kept
    std::vector<Group> groups;
    std::vector<Category> categories;  // all groups' categories, in file order
    std::unordered_map<int32_t, int32_t> categoryIndexById;
    std::vector<Region> regions;
    std::vector<Marker> markers;
    MarkerSearchText searchText;

    // Empties the database and stores the source; loaded becomes false.
    void reset(int32_t newSource);

    // Replaces the content with the data file's text. False when the text is not JSON or its
    // root is not an object; the database is then empty. On success the core preset is applied
    // and loaded is set. `collected` gives the categories' starting collected counts. Records
    // beyond `limits` are read over (the rest of the file still counts) and set `cut`. The
    // memory taken is that of the records kept: nothing else of the text is stored. No log.
    bool parse(std::string_view text, int32_t newSource, const KeySet& collected,
               const MarkerLimits& limits = {});

    // Reads and parses the file. Logs "Data file not found: %s", "Failed to parse JSON: %s" or
    // "Loaded %s: %zu groups, %zu categories, %zu markers, %zu regions", the last one preceded
    // by "Data file cut at the load limits (...): %s" when the file held more. True on success.
    bool loadFile(const std::filesystem::path& path, int32_t newSource, const KeySet& collected);

    // (Re)builds `searchText` over the current markers; `parse` calls it. Left empty when the
    // texts exceed 4 GB (the search then reads every marker's record).
    void indexSearchText();
};

// The progress key of a marker: "gs:" (Gamersky) or "mg:" (MapGenie) and the decimal id.
std::string markerKey(int32_t source, int64_t id);

// The name shown for a group, category or marker text: the local text when set, else the
// file's text.
inline const std::u16string& shownName(const std::u16string& local, const std::u16string& file) {
    return local.empty() ? file : local;
}

// "#RRGGBB" or "RRGGBB" (one leading '#' is skipped, then the C library's unsigned hexadecimal
// conversion): the low 24 bits; `def` when the text is empty or holds no hexadecimal digit.
uint32_t parseColor(std::string_view text, uint32_t def);

// Ids in the data files are JSON numbers (doubles). Truncated toward zero; values beyond the
// 64-bit range saturate to its ends, NaN gives 0.
int64_t idFromNumber(double value);
// The same, then only the low 32 bits kept (two's complement), as group and category ids are.
int32_t id32FromNumber(double value);

}  // namespace kmap
