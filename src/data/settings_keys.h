#pragma once
// The one list of the settings file's keys, in the order the file is written: for each key its
// section, how its value is read and written, its default and its range. The Settings
// constructor takes its defaults from it, Settings::parse and Settings::serialize walk it, and
// the settings test holds docs/settings.md to it. A new key is one row in settings_keys.cpp plus
// its field in Settings (docs/development.md).
//
// Constant data: any thread may read it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data/settings.h"

namespace kmap {

enum class SettingSection { Keys, Overlay, Calibration };

// How a key's value text is read and written.
enum class SettingType {
    Hotkey,    // the text as written (empty switches the key off); its key code is derived
    Language,  // normalizeLanguage; an empty code is written as "en"
    Text,      // the text as written; an empty value keeps the text held
    Choice,    // one of the key's names; a text that names none gives the fallback
    Bool,      // parseBoolSetting with the key's default; written as 0 or 1
    Integer,   // 32 bits, read like atoi, clamped to the range
    Float,     // 32 bits, read like atof, clamped to the range, written with six digits
    Real,      // a double read like atof, clamped when it has a range, written by its format
};

// One name of a Choice key and the value it stands for; the first name of a value is the one
// written.
struct SettingName {
    const char* text;
    int32_t value;
};

struct SettingKey {
    const char* name;  // lower case, as written
    SettingSection section;
    SettingType type;

    // The field, exactly one of these (which one follows from the type).
    std::string Settings::*text = nullptr;   // Hotkey, Language, Text
    bool Settings::*flag = nullptr;          // Bool
    int32_t Settings::*integer = nullptr;    // Integer, or a Choice held as a number
    DataSource Settings::*source = nullptr;  // a Choice held as a DataSource
    float Settings::*single = nullptr;       // Float
    double Settings::*real = nullptr;        // Real
    uint32_t Settings::*keyCode = nullptr;   // Hotkey: the code derived from the text
    bool Settings::*seen = nullptr;          // when set: becomes true when a line holds the key

    const char* alias = nullptr;   // a second name read as this key
    const char* defaultText = "";  // Hotkey, Language, Text
    double defaultValue = 0;       // every other type (a Bool's 0 or 1, a Choice's value)
    // Integer, Float, Real: values are clamped to lo..hi on reading. Choice: a value outside
    // lo..hi is written as the nearer end; without a range, a value that no name stands for is
    // written as the fallback's name.
    bool hasRange = false;
    double lo = 0;
    double hi = 0;
    std::span<const SettingName> names{};  // Choice
    bool namesCaseKept = false;            // Choice: names compared byte for byte, else lowered
    int32_t fallback = 0;                  // Choice: the value of a text that names none
    const char* format = nullptr;          // Real: the printf format written
    double keepBelow = 0;  // Real: a value whose magnitude is not above this keeps the one held
    // Bool, Integer, Hotkey, a Choice kept in an integer: only when not at its default (on for a
    // flag off by default, off for one on by default; a number other than its default; a key text
    // other than its default).
    bool writtenOnlyWhenSet = false;

    constexpr SettingKey alsoRead(const char* otherName) const {
        SettingKey key = *this;
        key.alias = otherName;
        return key;
    }
    constexpr SettingKey clamped(double low, double high) const {
        SettingKey key = *this;
        key.hasRange = true;
        key.lo = low;
        key.hi = high;
        return key;
    }
    constexpr SettingKey onlyWhenSet() const {
        SettingKey key = *this;
        key.writtenOnlyWhenSet = true;
        return key;
    }
};

// Every key, in the order written.
std::span<const SettingKey> settingKeys();
// The key with this name or alias (already lowered), or null.
const SettingKey* findSettingKey(std::string_view name);

// How a row is applied (settings.cpp, beside the value readers).
// The key's default as the Settings constructor sets it.
void setSettingDefault(const SettingKey& key, Settings& settings);
// Applies one value text (trimmed) read for the key.
void readSetting(const SettingKey& key, std::string_view value, Settings& settings);
// The value text written for the key, and whether its line is written at all.
std::string settingText(const SettingKey& key, const Settings& settings);
bool settingWritten(const SettingKey& key, const Settings& settings);

}  // namespace kmap
