#include "platform/ui_language.h"

namespace kmap::platform {

std::u16string localeNameFromPosixLocale(std::string_view value) {
    const size_t end = value.find_first_of(".@");
    if (end != std::string_view::npos) {
        value = value.substr(0, end);
    }
    if (value.empty() || value == "C" || value == "POSIX") {
        return {};
    }
    std::u16string name;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        name.push_back(c == '_' ? u'-' : static_cast<char16_t>(byte));
    }
    return name;
}

}  // namespace kmap::platform
