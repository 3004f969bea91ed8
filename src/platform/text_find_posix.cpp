#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/usearch.h>

#include <string>

#include "platform/text_find.h"

namespace kmap::platform {

namespace {

// One collator and one string search per thread, remade only when the locale changes; the
// pattern is set again only when the query changes.
class ThreadSearch {
public:
    ~ThreadSearch() { release(); }

    int32_t find(std::u16string_view text, std::u16string_view query, std::u16string_view locale) {
        if (!usable(locale)) {
            return -1;
        }
        UErrorCode status = U_ZERO_ERROR;
        if (search_ == nullptr) {
            // usearch needs a text to open with; the real one is set below.
            static const UChar placeholder[] = {u' '};
            search_ = usearch_openFromCollator(reinterpret_cast<const UChar*>(query.data()),
                                               static_cast<int32_t>(query.size()), placeholder, 1,
                                               collator_, nullptr, &status);
            if (U_FAILURE(status)) {
                search_ = nullptr;
                return -1;
            }
            query_.assign(query);
        } else if (query != query_) {
            usearch_setPattern(search_, reinterpret_cast<const UChar*>(query.data()),
                               static_cast<int32_t>(query.size()), &status);
            if (U_FAILURE(status)) {
                release();
                return -1;
            }
            query_.assign(query);
        }
        usearch_setText(search_, reinterpret_cast<const UChar*>(text.data()),
                        static_cast<int32_t>(text.size()), &status);
        if (U_FAILURE(status)) {
            return -1;
        }
        const int32_t position = usearch_first(search_, &status);
        if (U_FAILURE(status) || position == USEARCH_DONE) {
            return -1;
        }
        return position;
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
        failed_ = false;
        return true;
    }

    void release() {
        if (search_ != nullptr) {
            usearch_close(search_);
            search_ = nullptr;
        }
        if (collator_ != nullptr) {
            ucol_close(collator_);
            collator_ = nullptr;
        }
        query_.clear();
    }

    std::u16string locale_;
    std::u16string query_;
    UCollator* collator_ = nullptr;
    UStringSearch* search_ = nullptr;
    bool failed_ = false;
};

}  // namespace

int32_t findText(std::u16string_view text, std::u16string_view query, std::u16string_view locale) {
    if (text.empty() || query.empty() || locale.empty()) {
        return -1;
    }
    thread_local ThreadSearch search;
    return search.find(text, query, locale);
}

}  // namespace kmap::platform
