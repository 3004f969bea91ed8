#include "ui/search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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

// Without a locale there is no wide query: the local text is then not even looked at.
int32_t findLocal(const std::u16string& text, const SearchContext& context) {
    return context.wideQuery.empty() ? -1
                                     : platform::findText(text, context.wideQuery, context.locale);
}

}  // namespace

void matchMarkers(const MarkerDatabase& database, const SearchContext& context,
                  std::vector<SearchHit>& hits) {
    if (!database.loaded || context.query.empty()) {
        return;
    }
    // A category's names give the same answer for each of its markers: asked once per search.
    enum : int8_t { kUnknown = -1, kNo = 0, kYes = 1 };
    std::vector<int8_t> categoryMatches(database.categories.size(), kUnknown);
    const size_t count = database.markers.size();
    for (size_t i = 0; i < count; ++i) {
        const Marker& marker = database.markers[i];
        if (context.hideCollected && context.collected != nullptr &&
            context.collected->count(marker.key) != 0) {
            continue;
        }
        int32_t score = 0;
        const size_t titleAt = marker.titleLower.find(context.query);
        if (titleAt == 0) {
            score = 3;
        } else {
            const int32_t localAt = findLocal(marker.localTitle, context);
            if (titleAt != std::string::npos || localAt >= 0) {
                score = localAt == 0 ? 3 : 2;
            }
        }
        if (score == 0 && marker.categoryIndex >= 0 &&
            static_cast<size_t>(marker.categoryIndex) < database.categories.size()) {
            int8_t& match = categoryMatches[static_cast<size_t>(marker.categoryIndex)];
            if (match == kUnknown) {
                const Category& category =
                    database.categories[static_cast<size_t>(marker.categoryIndex)];
                match = containsLowered(category.name, context.query) ||
                                findLocal(category.localName, context) >= 0
                            ? kYes
                            : kNo;
            }
            if (match == kYes) {
                score = 2;
            }
        }
        if (score == 0 && ((!marker.desc.empty() && containsLowered(marker.desc, context.query)) ||
                           findLocal(marker.localDesc, context) >= 0)) {
            score = 1;
        }
        if (score == 0) {
            continue;
        }
        hits.push_back(
            SearchHit{static_cast<uint32_t>(database.source), static_cast<int32_t>(i), score,
                      std::hypot(marker.wx - context.playerX, marker.wy - context.playerY)});
    }
}

void searchMarkers(const MarkerStore& markers, DataSource source, std::u16string_view query,
                   bool hideCollected, double playerX, double playerY, size_t limit,
                   std::u16string_view locale, std::vector<MarkerRef>& out) {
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

    std::vector<SearchHit> hits;
    if (source == DataSource::Gamersky || source == DataSource::Both) {
        matchMarkers(markers.databaseOf(kSourceGamersky), context, hits);
    }
    if (source == DataSource::MapGenie || source == DataSource::Both) {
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
