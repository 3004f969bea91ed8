#pragma once
// Marker search: the markers of the shown sources whose title, category name or description
// contains the query, with show_places the markers of the places whose names contain it, and
// with marker_notes the markers whose notes contain it (ranked like a description).
// The test is a substring test on UTF-8 texts with A-Z lowered, plus, when a language file is
// loaded (a locale name is given), a locale-aware test that ignores case and accents on the
// local texts. Ranked by score (4 the title starts with the query, 3 the title or the category
// name contains it, 2 the marker's place's name does, 1 the description does), then by distance
// from the player. Overlay thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/marker_store.h"
#include "data/settings.h"

namespace kmap {

// The number of results the menu lists.
inline constexpr size_t kSearchResultLimit = 120;

struct SearchHit {
    uint32_t source = 0;
    int32_t index = -1;
    int32_t score = 0;      // 1..4
    double distance = 0.0;  // metres from the player to the stored position (no world offset)
};

// What one search compares against every marker.
struct SearchContext {
    std::string_view query;             // UTF-8, A-Z lowered; never empty
    std::u16string_view wideQuery;      // the same in UTF-16, empty without a locale
    std::u16string_view locale;         // empty while no language file is loaded
    const KeySet* collected = nullptr;  // skipped when hideCollected is set
    bool hideCollected = false;
    double playerX = 0.0;
    double playerY = 0.0;
    bool places = false;  // the place names are searched too
    // Per marker of the database being matched: 1 when its note holds the query (empty: none).
    const std::vector<uint8_t>* noteHits = nullptr;
};

// What the search takes beyond the marker texts, each off by default.
struct SearchExtras {
    bool places = false;  // show_places: the place names
    bool notes = false;   // marker_notes: the player's notes, ranked like a description
};

// Fills `out` (cleared first) with at most `limit` markers of the sources that `source` takes
// (Gamersky first), best first. An empty query, or no loaded source, gives no results.
void searchMarkers(const MarkerStore& markers, DataSource source, std::u16string_view query,
                   bool hideCollected, double playerX, double playerY, size_t limit,
                   std::u16string_view locale, std::vector<MarkerRef>& out,
                   const SearchExtras& extras = {});

// Appends the hits of one database (nothing when it is not loaded), in stored order.
void matchMarkers(const MarkerDatabase& database, const SearchContext& context,
                  std::vector<SearchHit>& hits);

// The search tags: five per list, English and Chinese. The Chinese list is used when `source`
// is Gamersky, or Both with the UI language exactly "zh".
bool chineseSearchTags(const Settings& settings);
// The built-in text of tag 0..4 (what the tag button searches for); empty outside 0..4.
std::u16string_view searchTagText(bool chinese, int tag);
// The text key of the tag's label ("search.tag.en.0" ...).
const char* searchTagKey(bool chinese, int tag);

}  // namespace kmap
