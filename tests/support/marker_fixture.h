#pragma once
// Hand-made markers for the drawing tests and the benchmarks: a loaded database, categories,
// groups and markers added one at a time, or a whole map of them spread at random.

#include <cstdint>
#include <string>
#include <vector>

#include "data/marker_store.h"

namespace kmap::test {

// The database of `source` in `store`, marked loaded.
MarkerDatabase& loadedDatabase(MarkerStore& store, int32_t source);

// A category of the database's source; its index.
int32_t addCategory(MarkerDatabase& database, uint32_t color, std::u16string name, bool visible,
                    int32_t total = 0, int32_t collected = 0);

// A group over the given categories; the categories' groupIndex is set. Its index.
int32_t addGroup(MarkerDatabase& database, std::u16string name, uint32_t color,
                 std::vector<int32_t> categoryIndices);

// A marker with the next id of the database; its reference.
MarkerRef addMarker(MarkerDatabase& database, double wx, double wy, int32_t categoryIndex,
                    std::u16string title);

// `count` markers of `source` spread evenly at random (a fixed seed) over the square of `size`
// metres from (`origin`, `origin`), in 20 categories (the last one hidden) of 8 groups, every
// tenth one collected, the categories' counts set.
void spreadMarkers(MarkerStore& store, int32_t source, int count, double origin, double size);

}  // namespace kmap::test
