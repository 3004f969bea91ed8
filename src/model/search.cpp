#include "model/search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "platform/text_find.h"
#include "platform/utf.h"

namespace kmap {

namespace {

constexpr std::u16string_view kEnglishTags[] = {u"Card", u"Mural", u"Stunt", u"Safehouse", u"ATM"};
constexpr std::u16string_view kChineseTags[] = {u"收藏卡", u"火烈鸟", u"改款武器", u"藏身处",
                                                u"出众载具"};
constexpr const char* kEnglishTagKeys[] = {"search.tag.en.0", "search.tag.en.1", "search.tag.en.2",
                                           "search.tag.en.3", "search.tag.en.4"};
constexpr const char* kChineseTagKeys[] = {"search.tag.zh.0", "search.tag.zh.1", "search.tag.zh.2",
                                           "search.tag.zh.3", "search.tag.zh.4"};

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Eight bytes of `text` from `at` with A-Z lowered where `fold` has 0x20 (see below).
uint64_t wordAt(std::string_view text, size_t at, uint64_t fold) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + at, 8);
    return word | fold;
}

// A high bit for each byte of `word` equal to the byte of `pattern` (and maybe for bytes above
// such a one: the carry of the subtraction; callers check each position they are given).
uint64_t equalBytes(uint64_t word, uint64_t pattern) {
    constexpr uint64_t ones = 0x0101010101010101u;
    const uint64_t difference = word ^ pattern;
    return (difference - ones) & ~difference & (ones << 7);
}

// Whether `text` with A-Z lowered contains `query` (already lowered), without a lowered copy.
// Candidates are found eight positions at a time from the query's first two bytes: OR-ing 0x20
// lowers A-Z, and for a query byte a-z it matches exactly that letter in either case.
bool containsLowered(std::string_view text, std::string_view query) {
    if (query.empty() || query.size() > text.size()) {
        return query.empty();
    }
    constexpr uint64_t ones = 0x0101010101010101u;
    auto foldFor = [](char c) { return c >= 'a' && c <= 'z' ? ones * 0x20 : 0; };
    auto matchesAt = [&](size_t i) {
        for (size_t j = 0; j < query.size(); ++j) {
            if (lowerAscii(text[i + j]) != query[j]) {
                return false;
            }
        }
        return true;
    };
    const size_t candidates = text.size() - query.size() + 1;
    size_t i = 0;
    if (query.size() >= 2) {
        const uint64_t fold0 = foldFor(query[0]);
        const uint64_t fold1 = foldFor(query[1]);
        const uint64_t pattern0 = ones * static_cast<unsigned char>(query[0]);
        const uint64_t pattern1 = ones * static_cast<unsigned char>(query[1]);
        // The second load reaches one byte further: it must stay inside the text.
        for (; i + 9 <= text.size() && i + 8 <= candidates; i += 8) {
            uint64_t here = equalBytes(wordAt(text, i, fold0), pattern0) &
                            equalBytes(wordAt(text, i + 1, fold1), pattern1);
            while (here != 0) {
                if (matchesAt(i + static_cast<size_t>(std::countr_zero(here)) / 8)) {
                    return true;
                }
                here &= here - 1;
            }
        }
    }
    for (; i < candidates; ++i) {
        if (matchesAt(i)) {
            return true;
        }
    }
    return false;
}

// The first position at or after `from` where `query` (not empty) lies wholly inside
// text[0, size), or npos. Candidates are found sixteen starts at a time by the query's first and
// last bytes, then compared whole.
size_t findBytes(const char* text, size_t size, std::string_view query, size_t from) {
    const size_t length = query.size();
    if (length > size) {
        return std::string_view::npos;
    }
    const size_t last = size - length;  // the last start where the query fits
    size_t i = from;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i firstBytes = _mm_set1_epi8(query.front());
    const __m128i lastBytes = _mm_set1_epi8(query.back());
    // Starts i..i+15; the second load ends at byte i + 15 + length - 1, inside the text.
    for (; i <= last && last - i >= 15; i += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i ends =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + length - 1));
        auto mask = static_cast<uint32_t>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(starts, firstBytes), _mm_cmpeq_epi8(ends, lastBytes))));
        while (mask != 0) {
            const size_t at = i + static_cast<size_t>(std::countr_zero(mask));
            if (std::memcmp(text + at, query.data(), length) == 0) {
                return at;
            }
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= last; ++i) {
        if (text[i] == query.front() && std::memcmp(text + i, query.data(), length) == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// What the UTF-8 texts alone give a marker: 3 its title starts with the query, 2 its title
// holds it elsewhere, 1 only its description holds it, 0 neither.
//
// Over the packed texts: one scan for the query; a match is taken when it lies within one
// marker's title or description, and the scan then goes on at the next marker's title.
void scoreSearchText(const MarkerSearchText& index, size_t covered, std::string_view query,
                     std::vector<int8_t>& scores) {
    const std::vector<uint32_t>& bounds = index.bounds;
    const size_t end = bounds[2 * covered];
    size_t segment = 0;  // bounds[segment] <= every match still to come
    size_t at = 0;
    for (;;) {
        const size_t found = findBytes(index.text.data(), end, query, at);
        if (found == std::string_view::npos) {
            return;
        }
        // The segment that holds `found`: the last bound at or before it (empty texts share a
        // bound with the next one).
        segment = static_cast<size_t>(
            std::upper_bound(bounds.begin() + static_cast<std::ptrdiff_t>(segment),
                             bounds.begin() + static_cast<std::ptrdiff_t>(2 * covered + 1), found) -
            bounds.begin() - 1);
        if (found + query.size() > bounds[segment + 1]) {
            at = found + 1;  // runs on into the next text
            continue;
        }
        const size_t marker = segment / 2;
        scores[marker] = segment % 2 == 1           ? int8_t{1}
                         : found == bounds[segment] ? int8_t{3}
                                                    : int8_t{2};
        at = bounds[2 * marker + 2];
    }
}

// The same for a marker through its record.
int8_t scoreRecord(const Marker& marker, std::string_view query) {
    const size_t titleAt = marker.titleLower.find(query);
    if (titleAt != std::string::npos) {
        return titleAt == 0 ? 3 : 2;
    }
    return !marker.desc.empty() && containsLowered(marker.desc, query) ? 1 : 0;
}

// Without a locale there is no wide query: the local text is then not even looked at.
int32_t findLocal(const std::u16string& text, const SearchContext& context) {
    return context.wideQuery.empty() ? -1
                                     : platform::findText(text, context.wideQuery, context.locale);
}

// Marks, per source and marker, the markers whose notes hold the query: one scan over the packed
// notes, then (with a locale) the locale-aware find on each note not yet matched.
void markNotedMarkers(const MarkerStore& markers, const SearchContext& context,
                      std::array<std::vector<uint8_t>, 2>& marks) {
    const NoteSearchText& notes = markers.noteSearch;
    const size_t count = notes.markers.size();
    if (count == 0) {
        return;
    }
    std::vector<uint8_t> matched(count, 0);
    const std::vector<uint32_t>& bounds = notes.bounds;
    size_t at = 0;
    for (;;) {
        const size_t found = findBytes(notes.text.data(), notes.text.size(), context.query, at);
        if (found == std::string_view::npos) {
            break;
        }
        const auto note = static_cast<size_t>(
            std::upper_bound(bounds.begin(), bounds.end(), found) - bounds.begin() - 1);
        if (found + context.query.size() > bounds[note + 1]) {
            at = found + 1;  // runs on into the next note
            continue;
        }
        matched[note] = 1;
        at = bounds[note + 1];
    }
    for (size_t i = 0; i < count; ++i) {
        if (matched[i] == 0 && !context.wideQuery.empty() &&
            platform::findText(notes.wide[i], context.wideQuery, context.locale) >= 0) {
            matched[i] = 1;
        }
        if (matched[i] == 0) {
            continue;
        }
        const MarkerRef ref = notes.markers[i];
        std::vector<uint8_t>& sourceMarks = marks[ref.source == kSourceMapGenie];
        if (sourceMarks.empty()) {
            sourceMarks.assign(markers.databaseOf(ref.source).markers.size(), 0);
        }
        if (ref.index >= 0 && static_cast<size_t>(ref.index) < sourceMarks.size()) {
            sourceMarks[static_cast<size_t>(ref.index)] = 1;
        }
    }
}

constexpr int8_t kNotAsked = -1;

// Whether a name (the file's UTF-8 text or its local text) holds the query, asked once per
// search and kept in `match`.
bool namedOnce(int8_t& match, const std::string& name, const std::u16string& local,
               const SearchContext& context) {
    if (match == kNotAsked) {
        match = containsLowered(name, context.query) || findLocal(local, context) >= 0 ? 1 : 0;
    }
    return match == 1;
}

}  // namespace

void matchMarkers(const MarkerDatabase& database, const SearchContext& context,
                  std::vector<SearchHit>& hits) {
    if (!database.loaded || context.query.empty()) {
        return;
    }
    const size_t count = database.markers.size();
    const MarkerSearchText& index = database.searchText;
    const size_t covered = std::min(index.markerCount(), count);
    std::vector<int8_t> textScores(count, 0);
    if (covered > 0) {
        scoreSearchText(index, covered, context.query, textScores);
    }
    for (size_t i = covered; i < count; ++i) {
        textScores[i] = scoreRecord(database.markers[i], context.query);
    }

    // A category's names give the same answer for each of its markers: asked once per search.
    std::vector<int8_t> categoryMatches(database.categories.size(), kNotAsked);
    // A place's name, like a category's, is asked once per search.
    std::vector<int8_t> placeMatches(context.places ? database.regions.size() : 0, kNotAsked);
    const bool local = !context.wideQuery.empty();
    const bool skipCollected = context.hideCollected && context.collected != nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (skipCollected && context.collected->count(database.markers[i].key) != 0) {
            continue;
        }
        int32_t score = textScores[i];
        if (score < 3 && local) {
            const int32_t localAt = findLocal(database.markers[i].localTitle, context);
            if (localAt == 0) {
                score = 3;
            } else if (localAt > 0 && score < 2) {
                score = 2;
            }
        }
        const int32_t categoryIndex =
            i < covered ? index.categoryIndices[i] : database.markers[i].categoryIndex;
        if (score < 2 && categoryIndex >= 0 &&
            static_cast<size_t>(categoryIndex) < database.categories.size()) {
            const Category& category = database.categories[static_cast<size_t>(categoryIndex)];
            if (namedOnce(categoryMatches[static_cast<size_t>(categoryIndex)], category.name,
                          category.localName, context)) {
                score = 2;
            }
        }
        // Title and category matches rank above a place match, which ranks above the
        // description.
        if (score >= 2) {
            ++score;
        }
        const int32_t place = database.markers[i].placeIndex;
        if (score < 2 && place >= 0 && static_cast<size_t>(place) < placeMatches.size()) {
            const Region& region = database.regions[static_cast<size_t>(place)];
            if (namedOnce(placeMatches[static_cast<size_t>(place)], region.name, region.displayName,
                          context)) {
                score = 2;
            }
        }
        if (score == 0 && local && findLocal(database.markers[i].localDesc, context) >= 0) {
            score = 1;
        }
        if (score == 0 && context.noteHits != nullptr && i < context.noteHits->size() &&
            (*context.noteHits)[i] != 0) {
            score = 1;
        }
        if (score == 0) {
            continue;
        }
        const Marker& marker = database.markers[i];
        hits.push_back(
            SearchHit{static_cast<uint32_t>(database.source), static_cast<int32_t>(i), score,
                      std::hypot(marker.wx - context.playerX, marker.wy - context.playerY)});
    }
}

void searchMarkers(const MarkerStore& markers, DataSource source, std::u16string_view query,
                   bool hideCollected, double playerX, double playerY, size_t limit,
                   std::u16string_view locale, std::vector<MarkerRef>& out,
                   const SearchExtras& extras) {
    out.clear();
    std::string lowered = toNarrow(query);
    for (char& c : lowered) {
        c = lowerAscii(c);
    }
    if (lowered.empty()) {
        return;
    }
    const std::u16string wideQuery = locale.empty() ? std::u16string() : toWide(lowered);
    SearchContext context;
    context.query = lowered;
    context.wideQuery = wideQuery;
    context.locale = locale;
    context.collected = &markers.progress.collected;
    context.hideCollected = hideCollected;
    context.playerX = playerX;
    context.playerY = playerY;
    context.places = extras.places;

    std::array<std::vector<uint8_t>, 2> noteHits;
    if (extras.notes) {
        markNotedMarkers(markers, context, noteHits);
    }
    std::vector<SearchHit> hits;
    if (source == DataSource::Gamersky || source == DataSource::Both) {
        context.noteHits = &noteHits[0];
        matchMarkers(markers.databaseOf(kSourceGamersky), context, hits);
    }
    if (source == DataSource::MapGenie || source == DataSource::Both) {
        context.noteHits = &noteHits[1];
        matchMarkers(markers.databaseOf(kSourceMapGenie), context, hits);
    }
    const size_t kept = std::min(limit, hits.size());
    // Only the kept hits need their order; the rest are dropped unsorted.
    std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(kept), hits.end(),
                      [](const SearchHit& a, const SearchHit& b) {
                          if (a.score != b.score) {
                              return a.score > b.score;
                          }
                          return a.distance < b.distance;
                      });
    out.reserve(kept);
    for (size_t i = 0; i < kept; ++i) {
        out.push_back(MarkerRef{static_cast<int32_t>(hits[i].source), hits[i].index});
    }
}

bool chineseSearchTags(const Settings& settings) {
    return !(settings.source == DataSource::MapGenie ||
             (settings.source == DataSource::Both && settings.ui_language != "zh"));
}

std::u16string_view searchTagText(bool chinese, int tag) {
    if (tag < 0 || tag > 4) {
        return {};
    }
    return chinese ? kChineseTags[tag] : kEnglishTags[tag];
}

const char* searchTagKey(bool chinese, int tag) {
    if (tag < 0 || tag > 4) {
        return "";
    }
    return chinese ? kChineseTagKeys[tag] : kEnglishTagKeys[tag];
}

}  // namespace kmap
