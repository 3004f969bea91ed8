#include "data/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "data/saved_file.h"
#include "data/settings_keys.h"
#include "i18n/language.h"
#include "platform/files.h"
#include "platform/text_lines.h"
#include "platform/ui_language.h"
#include "platform/utf.h"

namespace kmap {
namespace {

// The C library's isspace set in the "C" locale.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The C library's number conversions start with white space and an optional sign: the index
// after them.
size_t skipSpaceAndSign(std::string_view text, bool& negative) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

// Reads like atoi (leading white space, an optional sign, decimal digits, 0 without digits),
// but a value beyond the 32-bit range saturates instead of being undefined.
int32_t readInteger(std::string_view text) {
    bool negative = false;
    size_t i = skipSpaceAndSign(text, negative);
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 32);
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Reads like atof (0 when nothing can be read). A NaN counts as nothing read, so that every
// clamped setting stays within its range.
double readReal(const std::string& text) {
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isnan(value) ? 0.0 : value;
}

float readClampedFloat(const std::string& text, float lo, float hi) {
    // Clamped before narrowing, so that no value outside the float range is converted.
    return static_cast<float>(std::clamp(readReal(text), double{lo}, double{hi}));
}

// Reads a key code in hexadecimal as strtoul reads it in base 16 where unsigned long has 32 bits
// (the Windows C library): leading white space, an optional sign (a minus negates modulo 2^32),
// an optional 0x, then hexadecimal digits up to the first other character, 0 without any. A
// value beyond 32 bits gives 0xFFFFFFFF, no key, whatever its sign (that library negates the
// saturated value too, which would make the left mouse button of -100000041). Written out so
// that a build with a 64-bit unsigned long does not give another key for the same text.
uint32_t readHexKeyCode(std::string_view text) {
    bool negative = false;
    size_t i = skipSpaceAndSign(text, negative);
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        i += 2;  // without digits after it the value is the 0 in front, so this changes nothing
    }
    // A digit's value is its place in either half.
    constexpr std::string_view kHexDigits = "0123456789ABCDEF0123456789abcdef";
    uint64_t value = 0;
    for (size_t digit; i < text.size() && (digit = kHexDigits.find(text[i])) != kHexDigits.npos;
         ++i) {
        value = value * 16 + digit % 16;
        if (value > UINT32_MAX) {
            return UINT32_MAX;
        }
    }
    const auto code = static_cast<uint32_t>(value);
    return negative ? 0u - code : code;
}

std::string formatted(const char* format, double value) {
    // Sized to the result, so that no value is cut.
    const int size = std::snprintf(nullptr, 0, format, value);
    std::string text(static_cast<size_t>(std::max(size, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, value);
    return text;
}

int32_t choiceValue(const SettingKey& key, const Settings& settings) {
    return key.source != nullptr ? static_cast<int32_t>(settings.*key.source)
                                 : settings.*key.integer;
}

void setChoiceValue(const SettingKey& key, int32_t value, Settings& settings) {
    if (key.source != nullptr) {
        settings.*key.source = static_cast<DataSource>(value);
    } else {
        settings.*key.integer = value;
    }
}

}  // namespace

bool parseBoolSetting(std::string_view text, bool def) {
    const std::string value = toLowerAscii(trimmed(text));
    if (value == "1" || value == "true" || value == "yes" || value == "on") {
        return true;
    }
    if (value == "0" || value == "false" || value == "no" || value == "off") {
        return false;
    }
    return def;
}

uint32_t parseHotkey(std::string_view text, uint32_t def) {
    const std::string name = toUpperAscii(trimmed(text));
    if (name.empty()) {
        return 0;
    }
    if (name.size() == 1 &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
        return static_cast<uint32_t>(name[0]);
    }
    if (name == "NONE") {
        return 0;
    }
    if (name.size() >= 2 && name[0] == 'F') {
        const int32_t n = readInteger(std::string_view(name).substr(1));
        if (n >= 1 && n <= 12) {
            return static_cast<uint32_t>(111 + n);
        }
    }
    if (name == "HOME") {
        return 36;
    }
    if (name == "END") {
        return 35;
    }
    if (name == "PGUP" || name == "PAGEUP") {
        return 33;
    }
    if (name == "PGDN" || name == "PAGEDOWN") {
        return 34;
    }
    if (name == "TAB") {
        return 9;
    }
    if (name == "DELETE" || name == "DEL") {
        return 46;
    }
    if (name.size() >= 2 && name.compare(0, 2, "0X") == 0) {
        return readHexKeyCode(std::string_view(name).substr(2));
    }
    return def;
}

std::string normalizeLanguage(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    const std::string value = toLowerAscii(text);
    if (value == "en" || value == "english") {
        return "en";
    }
    if (value == "fr" || value == "french") {
        return "fr";
    }
    if (value == "zh" || value == "cn" || value == "chinese") {
        return "zh";
    }
    return std::string(text);
}

void setSettingDefault(const SettingKey& key, Settings& settings) {
    switch (key.type) {
        case SettingType::Hotkey:
        case SettingType::Language:
        case SettingType::Text:
            settings.*key.text = key.defaultText;
            break;
        case SettingType::Choice:
            setChoiceValue(key, static_cast<int32_t>(key.defaultValue), settings);
            break;
        case SettingType::Bool:
            settings.*key.flag = key.defaultValue != 0;
            break;
        case SettingType::Integer:
            settings.*key.integer = static_cast<int32_t>(key.defaultValue);
            break;
        case SettingType::Float:
            settings.*key.single = static_cast<float>(key.defaultValue);
            break;
        case SettingType::Real:
            settings.*key.real = key.defaultValue;
            break;
    }
}

void readSetting(const SettingKey& key, std::string_view value, Settings& settings) {
    if (key.seen != nullptr) {
        settings.*key.seen = true;
    }
    switch (key.type) {
        case SettingType::Hotkey:
            settings.*key.text = std::string(value);
            break;
        case SettingType::Language:
            settings.*key.text = normalizeLanguage(value);
            break;
        case SettingType::Text:
            if (!value.empty()) {
                settings.*key.text = std::string(value);
            }
            break;
        case SettingType::Choice: {
            const std::string name = key.namesCaseKept ? std::string(value) : toLowerAscii(value);
            int32_t chosen = key.fallback;
            for (const SettingName& candidate : key.names) {
                if (name == candidate.text) {
                    chosen = candidate.value;
                    break;
                }
            }
            setChoiceValue(key, chosen, settings);
            break;
        }
        case SettingType::Bool:
            settings.*key.flag = parseBoolSetting(value, key.defaultValue != 0);
            break;
        case SettingType::Integer:
            settings.*key.integer = std::clamp(readInteger(value), static_cast<int32_t>(key.lo),
                                               static_cast<int32_t>(key.hi));
            break;
        case SettingType::Float:
            settings.*key.single = readClampedFloat(std::string(value), static_cast<float>(key.lo),
                                                    static_cast<float>(key.hi));
            break;
        case SettingType::Real: {
            double number = readReal(std::string(value));
            if (key.keepBelow > 0 && std::fabs(number) <= key.keepBelow) {
                break;  // a zero or unreadable factor keeps the one held
            }
            if (key.hasRange) {
                number = std::clamp(number, key.lo, key.hi);
            }
            settings.*key.real = number;
            break;
        }
    }
}

std::string settingText(const SettingKey& key, const Settings& settings) {
    switch (key.type) {
        case SettingType::Hotkey:
        case SettingType::Text:
            return settings.*key.text;
        case SettingType::Language: {
            const std::string& code = settings.*key.text;
            return code.empty() ? "en" : code;
        }
        case SettingType::Choice: {
            int32_t value = choiceValue(key, settings);
            if (key.hasRange) {
                value =
                    std::clamp(value, static_cast<int32_t>(key.lo), static_cast<int32_t>(key.hi));
            }
            for (const int32_t wanted : {value, key.fallback}) {
                for (const SettingName& name : key.names) {
                    if (name.value == wanted) {
                        return name.text;
                    }
                }
            }
            return "";
        }
        case SettingType::Bool:
            return settings.*key.flag ? "1" : "0";
        case SettingType::Integer:
            return std::to_string(settings.*key.integer);
        case SettingType::Float:
            // printf %g with six significant digits is the default stream format of a float.
            return formatted("%g", static_cast<double>(settings.*key.single));
        case SettingType::Real:
            return formatted(key.format, settings.*key.real);
    }
    return "";
}

bool settingWritten(const SettingKey& key, const Settings& settings) {
    if (!key.writtenOnlyWhenSet) {
        return true;
    }
    switch (key.type) {
        case SettingType::Bool:
            return settings.*key.flag != (key.defaultValue != 0);
        case SettingType::Hotkey:
            return settings.*key.text != key.defaultText;
        default:
            return settings.*key.integer != static_cast<int32_t>(key.defaultValue);
    }
}

Settings::Settings() {
    for (const SettingKey& key : settingKeys()) {
        setSettingDefault(key, *this);
    }
    updateKeyCodes();
}

void Settings::updateKeyCodes() {
    for (const SettingKey& key : settingKeys()) {
        if (key.type == SettingType::Hotkey) {
            this->*key.keyCode = parseHotkey(this->*key.text, parseHotkey(key.defaultText, 0));
        }
    }
}

void Settings::parse(std::string_view bytes) {
    // An editor may have saved the file as UTF-16 ("Unicode") or with a UTF-8 mark: its values
    // are read all the same, and the next save writes them back as UTF-8.
    const std::string text = textFileAsUtf8(bytes);
    forEachTextLine(text, [this](std::string_view rawLine) {
        const std::string_view line = trimmed(rawLine);
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') {
            return;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return;
        }
        const SettingKey* key = findSettingKey(toLowerAscii(trimmed(line.substr(0, equals))));
        if (key != nullptr) {
            readSetting(*key, trimmed(line.substr(equals + 1)), *this);
        }
    });
    updateKeyCodes();
}

bool Settings::load(const std::filesystem::path& path) {
    updateKeyCodes();
    const std::optional<std::string> text = platform::readWholeFile(path);
    if (!text) {
        // Only a missing file is replaced by the defaults: a file that is there but cannot be
        // read now (held open by another program, no permission) keeps the user's settings.
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(path, ec);
        if (status.type() == std::filesystem::file_type::not_found) {
            (void)save(path);
        }
        return false;
    }
    parse(*text);
    return true;
}

void Settings::applyLanguageDefaults(const std::filesystem::path& languageFolder,
                                     std::u16string_view preferredUiLanguage) {
    if (ui_language.empty()) {
        ui_language = detectLanguage(languageFolder, preferredUiLanguage);
    }
    if (!sourceFromFile && ui_language == "zh") {
        source = DataSource::Gamersky;
    }
}

void Settings::applyLanguageDefaults(const std::filesystem::path& languageFolder) {
    // Only an empty setting asks the system.
    applyLanguageDefaults(languageFolder,
                          ui_language.empty() ? platform::preferredUiLanguage() : u"");
}

std::string Settings::serialize() const {
    static const char* const kSectionNames[] = {"[keys]", "[overlay]", "[calibration]"};
    std::string out =
        "# KarvonaNativeMap configuration (Native World Map Overlay - Keyboard & Mouse)\r\n"
        "# Hotkeys: A-Z, 0-9, F1-F12, Home, End, PageUp, PageDown, Tab, or none\r\n"
        "# Live motion-sync tuning on native map: '[' (-5ms) and ']' (+5ms)\r\n";
    const SettingKey* previous = nullptr;
    for (const SettingKey& key : settingKeys()) {
        if (previous == nullptr || previous->section != key.section) {
            out += "\r\n";
            out += kSectionNames[static_cast<int>(key.section)];
            out += "\r\n";
        }
        previous = &key;
        if (settingWritten(key, *this)) {
            out += key.name;
            out += '=';
            out += settingText(key, *this);
            out += "\r\n";
        }
    }
    return out;
}

platform::WriteResult Settings::save(const std::filesystem::path& path) const {
    return saveWholeFile(path, serialize());
}

ScriptSettings scriptSettingsOf(const Settings& settings) {
    ScriptSettings copy;
    copy.statProbe = settings.stat_probe;
    copy.minimapBlipCatalog = settings.minimap_blip_catalog;
    copy.setMinimapBlipStyle(settings.minimap_blip_style);
    return copy;
}

}  // namespace kmap
