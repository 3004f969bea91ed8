#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uloc.h>
#include <unicode/usearch.h>
#include <unicode/uset.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/text_find.h"
#include "platform/text_find_icu.h"

namespace kmap::platform {

namespace {

// A character at primary strength, standalone: its weighted collation elements (each with
// its continuations) as "weights", one or a few; or complex, when matching it needs ICU's
// string search: no weight at all, part of a contraction or prefix context, not the start of
// a grapheme cluster of its own (combining marks, Hangul jamo, surrogates), or too many
// elements.
//
// An entry of the table by UTF-16 unit is 0 (not computed yet), kComplex, one weight (the top
// bit set), or an expansion: kExpansion plus the index of its weights in `expansions_`.
using Weight = uint64_t;
constexpr uint64_t kUnknown = 0;
constexpr uint64_t kComplex = 1;
constexpr uint64_t kWeightMarker = uint64_t{1} << 63;
constexpr uint64_t kExpansion = uint64_t{1} << 62;
constexpr size_t kMaxExpansion = 4;

bool isContinuation(int32_t element) {
    return (element & 0xC0) == 0xC0;
}

bool isExpansion(uint64_t entry) {
    return (entry & kWeightMarker) == 0 && (entry & kExpansion) != 0;
}

// One collator and string search per thread, remade only when the locale changes; the pattern
// is set again only when the query changes.
//
// ICU's string search walks collation elements one by one, about a microsecond per ten
// characters, and a search over thousands of texts spends its time there. A match at primary
// strength is a run of the text's weights equal to the query's that starts at the first
// weight of a character and ends with the last weight of one (a match inside an expansion,
// such as "o" in "œ", does not count). For texts of characters without contractions and
// combining marks that run is found here from a table of weights filled once per character;
// every other text, and every query with such characters, goes to the string search.
class CachedSearch {
public:
    ~CachedSearch() { release(); }

    int32_t find(std::u16string_view text, std::u16string_view query, std::u16string_view locale,
                 bool searchOnly) {
        if (!usable(locale)) {
            return -1;
        }
        if (query != query_) {
            setQuery(query);
        }
        if (!searchOnly && !queryComplex_) {
            bool needSearch = false;
            const int32_t position = findByWeights(text, needSearch);
            if (!needSearch) {
                return position;
            }
        }
        return findBySearch(text);
    }

private:
    bool usable(std::u16string_view locale) {
        if (locale == locale_ && (collator_ != nullptr || failed_)) {
            return collator_ != nullptr;
        }
        release();
        locale_.assign(locale);
        failed_ = true;
        // ICU names locales with underscores ("zh_CN"); a BCP 47 tag ("zh-CN") is converted.
        std::string tag;
        for (char16_t unit : locale) {
            if (unit > 0x7F) {
                return false;
            }
            tag.push_back(static_cast<char>(unit));
        }
        char name[ULOC_FULLNAME_CAPACITY];
        UErrorCode status = U_ZERO_ERROR;
        uloc_forLanguageTag(tag.c_str(), name, sizeof name, nullptr, &status);
        if (U_FAILURE(status) || name[0] == '\0') {
            return false;
        }
        status = U_ZERO_ERROR;
        collator_ = ucol_open(name, &status);
        if (U_FAILURE(status)) {
            collator_ = nullptr;
            return false;
        }
        // Primary strength: base letters only, so case and accents do not count.
        ucol_setStrength(collator_, UCOL_PRIMARY);
        static const UChar placeholder[] = {u' '};
        elements_ = ucol_openElements(collator_, placeholder, 1, &status);
        if (U_FAILURE(status)) {
            elements_ = nullptr;
            release();
            return false;
        }
        table_.assign(0x10000, kUnknown);
        expansions_.clear();
        markContractionCharacters();
        failed_ = false;
        return true;
    }

    // A contraction or prefix context changes the elements of characters by their neighbours;
    // it needs all of its characters, so marking one of them sends every text where it could
    // apply to the string search. The characters after the first are marked (so "l" of "l·"
    // stays quick), or the first when it is a noncharacter (ICU's own boundary contractions,
    // which start with U+FDD1 and never occur in text).
    void markContractionCharacters() {
        UErrorCode status = U_ZERO_ERROR;
        USet* contractions = uset_openEmpty();
        ucol_getContractionsAndExpansions(collator_, contractions, nullptr, true, &status);
        if (U_FAILURE(status)) {
            table_.assign(0x10000, kComplex);
        }
        const int32_t count = U_SUCCESS(status) ? uset_getItemCount(contractions) : 0;
        for (int32_t i = 0; i < count; ++i) {
            UChar32 first = 0;
            UChar32 last = 0;
            UChar string[64];
            UErrorCode itemStatus = U_ZERO_ERROR;
            const int32_t length =
                uset_getItem(contractions, i, &first, &last, string, 64, &itemStatus);
            if (U_FAILURE(itemStatus) || length > 64) {
                // Cannot tell which characters it holds: none takes the quick path.
                table_.assign(0x10000, kComplex);
                break;
            }
            if (length == 0) {
                continue;  // single code points: no context
            }
            if (string[0] >= 0xFDD0 && string[0] <= 0xFDEF) {
                table_[string[0]] = kComplex;
                continue;
            }
            for (int32_t k = 1; k < length; ++k) {
                table_[string[k]] = kComplex;
            }
        }
        uset_close(contractions);
    }

    uint64_t entryOf(char16_t unit) {
        uint64_t& entry = table_[unit];
        if (entry == kUnknown) {
            entry = computeEntry(unit);
        }
        return entry;
    }

    uint64_t computeEntry(char16_t unit) {
        if ((unit & 0xF800) == 0xD800 ||
            u_getIntPropertyValue(unit, UCHAR_GRAPHEME_CLUSTER_BREAK) != U_GCB_OTHER) {
            return kComplex;
        }
        UErrorCode status = U_ZERO_ERROR;
        const UChar text[] = {unit};
        ucol_setText(elements_, text, 1, &status);
        if (U_FAILURE(status)) {
            return kComplex;
        }
        Weight weights[kMaxExpansion] = {};
        size_t count = 0;
        int parts = 0;           // 16-bit primary parts in the current weight
        bool extending = false;  // the previous element was weighted or continued one
        for (int32_t element = ucol_next(elements_, &status);
             element != UCOL_NULLORDER && U_SUCCESS(status);
             element = ucol_next(elements_, &status)) {
            const auto primary = static_cast<uint32_t>(ucol_primaryOrder(element));
            if (isContinuation(element)) {
                if (!extending) {
                    continue;  // continues an element without primary weight
                }
                if (parts == 3) {
                    return kComplex;
                }
                weights[count - 1] = (weights[count - 1] << 16) | primary;
                ++parts;
                continue;
            }
            if (primary == 0) {
                extending = false;  // a secondary or tertiary difference (an accent, a case)
                continue;
            }
            if (count == kMaxExpansion) {
                return kComplex;
            }
            weights[count++] = primary;
            parts = 1;
            extending = true;
        }
        if (U_FAILURE(status) || count == 0) {
            return kComplex;
        }
        for (size_t i = 0; i < count; ++i) {
            weights[i] |= kWeightMarker;
        }
        if (count == 1) {
            return weights[0];
        }
        const uint64_t index = expansions_.size();
        expansions_.emplace_back(weights, weights + count);
        return kExpansion | index;
    }

    // The weights of a character entry (not complex, not unknown).
    const Weight* weightsOf(const uint64_t& entry, size_t& count) const {
        if (isExpansion(entry)) {
            const std::vector<Weight>& list = expansions_[entry & ~kExpansion];
            count = list.size();
            return list.data();
        }
        count = 1;
        return &entry;
    }

    void setQuery(std::u16string_view query) {
        query_.assign(query);
        queryWeights_.clear();
        queryComplex_ = false;
        for (char16_t unit : query) {
            const uint64_t entry = entryOf(unit);
            if (entry == kComplex) {
                queryComplex_ = true;
                continue;
            }
            size_t count = 0;
            const Weight* weights = weightsOf(entry, count);
            queryWeights_.insert(queryWeights_.end(), weights, weights + count);
        }
        roles_.assign(0x10000, kUnknownRole);
        if (search_ != nullptr) {
            usearch_close(search_);
            search_ = nullptr;
        }
    }

    // What a text character is for the current query: most are plain (they cannot start a
    // match and need no string search), so one load of this table settles them.
    enum : uint8_t { kUnknownRole, kPlain, kFirst, kComplexRole };

    uint8_t roleOf(char16_t unit) {
        uint8_t& role = roles_[unit];
        if (role == kUnknownRole) {
            const uint64_t entry = entryOf(unit);
            if (entry == kComplex) {
                role = kComplexRole;
            } else {
                size_t count = 0;
                role = weightsOf(entry, count)[0] == queryWeights_.front() ? kFirst : kPlain;
            }
        }
        return role;
    }

    // The first match by the weights table. Sets needSearch, and gives up, at a complex
    // character met before the match is known: an earlier match could hide there, or the
    // match could end inside a contraction or a grapheme cluster.
    int32_t findByWeights(std::u16string_view text, bool& needSearch) {
        const size_t size = text.size();
        for (size_t i = 0; i < size; ++i) {
            const uint8_t role = roleOf(text[i]);
            if (role == kPlain) {
                continue;
            }
            if (role == kComplexRole) {
                needSearch = true;
                return -1;
            }
            size_t end = 0;
            if (!matchesAt(text, i, end, needSearch)) {
                if (needSearch) {
                    return -1;
                }
                continue;
            }
            if (end < size && entryOf(text[end]) == kComplex) {
                needSearch = true;
                return -1;
            }
            return static_cast<int32_t>(i);
        }
        return -1;
    }

    // Whether the query's weights run from the first weight of text[start] to the last weight
    // of a character; `end` is the index after that character.
    bool matchesAt(std::u16string_view text, size_t start, size_t& end, bool& needSearch) {
        size_t matched = 0;
        size_t at = start;
        while (matched < queryWeights_.size()) {
            if (at == text.size()) {
                return false;
            }
            const uint64_t entry = entryOf(text[at]);
            if (entry == kComplex) {
                needSearch = true;
                return false;
            }
            size_t count = 0;
            const Weight* weights = weightsOf(entry, count);
            for (size_t k = 0; k < count; ++k, ++matched) {
                if (matched == queryWeights_.size() || weights[k] != queryWeights_[matched]) {
                    return false;
                }
            }
            ++at;
        }
        end = at;
        return true;
    }

    int32_t findBySearch(std::u16string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        if (search_ == nullptr) {
            // The search needs a text to open with; the real one is set below.
            static const UChar placeholder[] = {u' '};
            search_ = usearch_openFromCollator(query_.data(), static_cast<int32_t>(query_.size()),
                                               placeholder, 1, collator_, nullptr, &status);
            if (U_FAILURE(status)) {
                search_ = nullptr;
                return -1;
            }
        }
        usearch_setText(search_, text.data(), static_cast<int32_t>(text.size()), &status);
        if (U_FAILURE(status)) {
            return -1;
        }
        const int32_t position = usearch_first(search_, &status);
        if (U_FAILURE(status) || position == USEARCH_DONE) {
            return -1;
        }
        return position;
    }

    void release() {
        if (search_ != nullptr) {
            usearch_close(search_);
            search_ = nullptr;
        }
        if (elements_ != nullptr) {
            ucol_closeElements(elements_);
            elements_ = nullptr;
        }
        if (collator_ != nullptr) {
            ucol_close(collator_);
            collator_ = nullptr;
        }
        query_.clear();
        queryWeights_.clear();
        roles_.clear();
        table_.clear();
        expansions_.clear();
    }

    std::u16string locale_;
    bool failed_ = false;
    UCollator* collator_ = nullptr;
    UCollationElements* elements_ = nullptr;
    std::vector<uint64_t> table_;  // by UTF-16 unit, for the current locale
    std::vector<std::vector<Weight>> expansions_;

    std::u16string query_;
    std::vector<Weight> queryWeights_;
    bool queryComplex_ = false;
    std::vector<uint8_t> roles_;       // by UTF-16 unit, for the current query
    UStringSearch* search_ = nullptr;  // for query_, opened when first needed
};

int32_t findIn(std::u16string_view text, std::u16string_view query, std::u16string_view locale,
               bool searchOnly) {
    if (text.empty() || query.empty() || locale.empty()) {
        return -1;
    }
    // One set of search objects for the process, not one per thread: a thread-local object with
    // a destructor would keep the plug-in loaded after its unload until that thread ends.
    static std::mutex mutex;
    static CachedSearch search;
    std::lock_guard lock(mutex);
    return search.find(text, query, locale, searchOnly);
}

}  // namespace

int32_t findText(std::u16string_view text, std::u16string_view query, std::u16string_view locale) {
    return findIn(text, query, locale, false);
}

int32_t findTextBySearchOnly(std::u16string_view text, std::u16string_view query,
                             std::u16string_view locale) {
    return findIn(text, query, locale, true);
}

}  // namespace kmap::platform
