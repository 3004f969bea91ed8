#include "ui/search.h"

#include <algorithm>
#include <cmath>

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

// Whether `text` with A-Z lowered contains `query` (already lowered), without a lowered copy.
bool containsLowered(std::string_view text, std::string_view query) {
    if (query.size() > text.size()) {
        return false;
    }
    const size_t last = text.size() - query.size();
    for (size_t i = 0; i <= last; ++i) {
        if (lowerAscii(text[i]) != query[0]) {
            continue;
        }
        size_t j = 1;
        while (j < query.size() && lowerAscii(text[i + j]) == query[j]) {
            ++j;
        }
        if (j == query.size()) {
            return true;
        }
    }
    return false;
}

int32_t findLocal(const std::u16string& text, const SearchContext& context) {
    return platform::findText(text, context.wideQuery, context.locale);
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
