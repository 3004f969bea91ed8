#pragma once
// Pairs of (game id, marker key) learnt at run time by matching a find to a marker by position,
// kept in learned_items.txt in the plug-in folder so the next find of the id needs no position.
//
// File: lines that are empty or start with "#" are skipped; every other line is the id (8
// hexadecimal digits) and the marker key, separated by white space. The first pair of an id wins.
// The writer only appends, one "%08X key\n" line per pair, after two comment lines when it
// creates the file.
//
// Used on the overlay thread only.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kmap {

class LearnedItems {
public:
    // Remembers the path, clears the pairs and reads the file (a missing file leaves none).
    void load(const std::filesystem::path& path);

    // Clears the pairs and reads them from the text; the path is left as it was.
    void parse(std::string_view text);

    // The marker key learnt for the id, or null.
    const std::string* find(uint32_t id) const;

    // False when markerKey is empty or the id already has a pair. Otherwise keeps the pair,
    // appends it to the file when a path is set (a failed write does not change the result) and
    // returns true.
    bool learn(uint32_t id, std::string_view markerKey);

    size_t size() const { return pairs_.size(); }

private:
    std::filesystem::path path_;
    std::unordered_map<uint32_t, std::string> pairs_;
};

}  // namespace kmap
