#pragma once
// Turns the game ids the progress scan reports into marker keys, through the catalog alone: an
// item's own marker, a count pool once all its items are found, a position pool once it is
// complete (or the game says its category is), or the pair learnt for the id by position.
// What it has seen (the ids of each pool, the pools already handed out) lasts as long as the
// object, so a pool completes across many batches and is handed out once.
//
// Overlay thread only; the catalog must outlive the matcher.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_item_catalog.h"
#include "overlay/learned_items.h"

namespace kmap {

class SyncMatcher {
public:
    explicit SyncMatcher(const GameItemCatalog& catalog) : catalog_(&catalog) {}

    // Appends the marker keys the ids stand for to `out`, in order; ids the catalog does not
    // know add nothing. `learned` may be null (no learnt pairs are used then).
    void resolve(const std::vector<uint32_t>& ids, std::vector<std::string>& out,
                 const LearnedItems* learned);

    // Appends every marker of the position pool, the first time it is asked for that name
    // (and only when the catalog has the pool).
    void emitPool(std::string_view name, std::vector<std::string>& out);

private:
    void resolveOne(const GameItem& item, std::vector<std::string>& out,
                    const LearnedItems* learned);

    const GameItemCatalog* catalog_;
    std::map<std::string, std::set<uint32_t>, std::less<>> countPoolSeen_;
    std::map<std::string, std::set<uint32_t>, std::less<>> positionPoolSeen_;
    std::set<std::string, std::less<>> emittedPools_;
};

// The kinds whose marker is found by position: p, j, m and q.
bool isPositionKind(char kind);

}  // namespace kmap
