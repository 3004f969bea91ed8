#include "i18n/language_file.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/text_lines.h"
#include "platform/utf.h"

namespace kmap {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::u16string unescapeText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            if (text[i + 1] == u'n') {
                out.push_back(u'\n');
                ++i;
                continue;
            }
            if (text[i + 1] == u'\\') {
                out.push_back(u'\\');
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<std::string> extractPlaceholders(std::u16string_view text) {
    static constexpr std::u16string_view kFlagsAndSizes = u"-+ #0123456789.*hlLzjt";
    std::vector<std::string> placeholders;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            i += 2;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && kFlagsAndSizes.find(text[end]) != std::u16string_view::npos) {
            ++end;
        }
        if (end < text.size()) {
            ++end;  // the conversion letter
        }
        std::string placeholder;
        for (size_t k = i; k < end; ++k) {
            placeholder.push_back(static_cast<char>(text[k] & 0xFF));
        }
        placeholders.push_back(std::move(placeholder));
        i = end;
    }
    return placeholders;
}

void sortByLine(std::vector<LanguageRejection>& rejections) {
    std::stable_sort(
        rejections.begin(), rejections.end(),
        [](const LanguageRejection& a, const LanguageRejection& b) { return a.line < b.line; });
}

LanguageFile parseLanguageFile(std::string_view text, std::string_view code) {
    LanguageFile file;
    file.code = std::string(code);
    int lineNumber = 0;
    const auto reject = [&file, &lineNumber](std::string reason) {
        file.rejections.push_back({lineNumber, std::move(reason)});
    };
    forEachTextLine(text, [&](std::string_view rawLine) {
        ++lineNumber;
        const std::string_view line = trimmed(rawLine);
        if (line.empty() || line[0] == '#') {
            return;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            reject("no '=' (a line is: key = text)");
            return;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        std::string_view value = trimmed(line.substr(equals + 1));
        bool quoted = false;
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
            quoted = true;
        }
        if (key.empty()) {
            reject("no key before '='");
            return;
        }
        if (value.empty() && !quoted && key[0] != '@') {
            reject("no text after '=' for " + std::string(key) + " (an empty text is \"\")");
            return;
        }
        std::u16string converted = unescapeText(toWide(value));
        if (key == "@name") {
            file.name = std::move(converted);
        } else if (key == "@locale") {
            file.locale = std::move(converted);
        } else {
            const auto [earlier, first] = file.entryLines.try_emplace(std::string(key), lineNumber);
            if (!first) {
                file.rejections.push_back(
                    {earlier->second, std::string(key) + " is given again on line " +
                                          std::to_string(lineNumber) + ", which is used"});
                earlier->second = lineNumber;
            }
            file.entries.insert_or_assign(std::string(key), std::move(converted));
        }
    });
    // A key given again notes its earlier line only when the later one is met.
    sortByLine(file.rejections);
    if (file.locale.empty()) {
        file.locale = toWide(file.code);
    }
    return file;
}

std::optional<LanguageFile> readLanguageFile(const std::filesystem::path& path,
                                             std::string_view code) {
    const std::optional<std::string> text = platform::readWholeFile(path);
    if (!text) {
        return std::nullopt;
    }
    return parseLanguageFile(*text, code);
}

}  // namespace kmap
