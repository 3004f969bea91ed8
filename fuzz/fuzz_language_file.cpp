// Language file reader and the formatter of translated texts: any bytes give entries that the
// placeholder check and the formatter take without a crash, within the formatter's budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "i18n/format.h"
#include "i18n/language_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kmap::LanguageFile file = kmap::parseLanguageFile(text, "xx");
    for (const auto& [key, value] : file.entries) {
        if (key.empty()) {
            std::abort();
        }
        (void)kmap::extractPlaceholders(value);
        // The text as a format, with one argument of every kind and some missing.
        const size_t budget = size % 300;
        const std::u16string out =
            kmap::formatWide(budget, value, 7, size_t{3}, 2.5, std::u16string_view(u"w"), "n");
        if (out.size() > budget) {
            std::abort();
        }
    }
    return 0;
}
