#pragma once
// The list of game ids the plug-in watches (data/game_items.txt): per id how the game reports it
// (its kind letter) and which marker or pool of markers it stands for.
//
// Line formats (tokens split at white space, at least three, further tokens ignored):
//   = pool markerKey     a marker of the count pool `pool`
//   @ pool markerKey     a marker of the position pool `pool`
//   id kind name         an item: id is 8 hexadecimal digits, kind one character
// Any other line is skipped. The first line with a given id wins.
//
// Each thread owns its instance; nothing here is shared or locked.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kmap {

struct GameItem {
    uint32_t id = 0;
    char kind = 0;
    // A marker key for kinds c, g, k, t and r; a pool name for the others.
    std::string name;
};

struct CountPool {
    // Number of kind s items with the pool's name.
    uint64_t count = 0;
    // Marker keys of the "=" lines, in file order.
    std::vector<std::string> markers;
};

class GameItemCatalog {
public:
    // Clears everything and reads the file; true when at least one item was read. A missing or
    // unreadable file gives false (pool lines alone also give false).
    bool load(const std::filesystem::path& path);

    // As load, on the text itself.
    bool parse(std::string_view text);

    const std::vector<GameItem>& items() const { return items_; }

    // The item with this id, or null.
    const GameItem* find(uint32_t id) const;

    // Marker keys of the position pool, or null when no "@" line names it.
    const std::vector<std::string>* positionPool(std::string_view name) const;

    // The count pool, or null when neither a kind s item nor a "=" line names it.
    const CountPool* countPool(std::string_view name) const;

    // Number of j, m, p and q items with this name (0 when there is none).
    uint64_t poolItemCount(std::string_view name) const;

private:
    void clear();

    std::vector<GameItem> items_;
    std::unordered_map<uint32_t, size_t> index_;
    std::map<std::string, CountPool, std::less<>> countPools_;
    std::map<std::string, std::vector<std::string>, std::less<>> positionPools_;
    std::map<std::string, uint64_t, std::less<>> poolItemCounts_;
};

}  // namespace kmap
