#include "data/settings_keys.h"

#include <string_view>

namespace kmap {
namespace {

using enum SettingSection;

// The field pointer that fits the field's type.
constexpr void bind(SettingKey& key, std::string Settings::*field) {
    key.text = field;
}
constexpr void bind(SettingKey& key, bool Settings::*field) {
    key.flag = field;
}
constexpr void bind(SettingKey& key, int32_t Settings::*field) {
    key.integer = field;
}
constexpr void bind(SettingKey& key, DataSource Settings::*field) {
    key.source = field;
}
constexpr void bind(SettingKey& key, float Settings::*field) {
    key.single = field;
}
constexpr void bind(SettingKey& key, double Settings::*field) {
    key.real = field;
}

template <typename Field>
constexpr SettingKey row(SettingSection section, const char* name, SettingType type, Field field,
                         double defaultValue, const char* defaultText = "") {
    SettingKey key{name, section, type};
    bind(key, field);
    key.defaultValue = defaultValue;
    key.defaultText = defaultText;
    return key;
}

constexpr SettingKey hotkey(SettingSection section, const char* name, std::string Settings::*field,
                            uint32_t Settings::*code, const char* def) {
    SettingKey key = row(section, name, SettingType::Hotkey, field, 0, def);
    key.keyCode = code;
    return key;
}

constexpr SettingKey language(SettingSection section, const char* name,
                              std::string Settings::*field) {
    return row(section, name, SettingType::Language, field, 0);
}

constexpr SettingKey text(SettingSection section, const char* name, std::string Settings::*field,
                          const char* def) {
    return row(section, name, SettingType::Text, field, 0, def);
}

constexpr SettingKey flag(SettingSection section, const char* name, bool Settings::*field,
                          bool def) {
    return row(section, name, SettingType::Bool, field, def ? 1 : 0);
}

constexpr SettingKey integer(SettingSection section, const char* name, int32_t Settings::*field,
                             int32_t def) {
    return row(section, name, SettingType::Integer, field, def);
}

constexpr SettingKey single(SettingSection section, const char* name, float Settings::*field,
                            float def) {
    return row(section, name, SettingType::Float, field, def);
}

constexpr SettingKey real(SettingSection section, const char* name, double Settings::*field,
                          double def, const char* format) {
    SettingKey key = row(section, name, SettingType::Real, field, def);
    key.format = format;
    return key;
}

// A factor that is never zero: a value of magnitude 1e-9 or less keeps the one held.
constexpr SettingKey factor(SettingSection section, const char* name, double Settings::*field,
                            double def, const char* format) {
    SettingKey key = real(section, name, field, def, format);
    key.keepBelow = 1e-9;
    return key;
}

constexpr SettingName kSourceNames[] = {
    {"gamersky", static_cast<int32_t>(DataSource::Gamersky)},
    {"mapgenie", static_cast<int32_t>(DataSource::MapGenie)},
    {"both", static_cast<int32_t>(DataSource::Both)},
    {"en", static_cast<int32_t>(DataSource::MapGenie)},
    {"all", static_cast<int32_t>(DataSource::Both)},
};

constexpr SettingKey source() {
    SettingKey key = row(Overlay, "source", SettingType::Choice, &Settings::source,
                         static_cast<int32_t>(DataSource::MapGenie));
    key.seen = &Settings::sourceFromFile;
    key.names = kSourceNames;
    key.fallback = static_cast<int32_t>(DataSource::Gamersky);
    return key;
}

constexpr SettingName kCornerNames[] = {
    {"top-left", 0}, {"top-right", 1}, {"bottom-left", 2}, {"bottom-right", 3}};

constexpr SettingKey trackerCorner() {
    SettingKey key =
        row(Overlay, "tracker_corner", SettingType::Choice, &Settings::tracker_corner, 1);
    key.names = kCornerNames;
    key.namesCaseKept = true;
    key.fallback = 1;
    return key.clamped(0, 3);
}

constexpr SettingKey kSettingKeys[] = {
    hotkey(Keys, "menu_key", &Settings::menu_key, &Settings::menuKeyCode, "N"),
    hotkey(Keys, "overlay_toggle_key", &Settings::overlay_toggle_key,
           &Settings::overlayToggleKeyCode, "O"),
    hotkey(Keys, "quick_collect_key", &Settings::quick_collect_key, &Settings::quickCollectKeyCode,
           "C"),
    hotkey(Keys, "quick_teleport_key", &Settings::quick_teleport_key,
           &Settings::quickTeleportKeyCode, "G"),
    hotkey(Keys, "route_key", &Settings::route_key, &Settings::routeKeyCode, "").onlyWhenSet(),

    language(Overlay, "ui_language", &Settings::ui_language).alsoRead("language"),
    source(),
    flag(Overlay, "overlay_enabled", &Settings::overlay_enabled, true),
    flag(Overlay, "show_detail_on_hover", &Settings::show_detail_on_hover, true),
    flag(Overlay, "hide_collected", &Settings::hide_collected, false),
    flag(Overlay, "show_nearby_hud", &Settings::show_nearby_hud, false),
    flag(Overlay, "show_map_banner", &Settings::show_map_banner, true),
    flag(Overlay, "show_tracker", &Settings::show_tracker, true),
    trackerCorner(),
    flag(Overlay, "game_sync", &Settings::game_sync, true),
    integer(Overlay, "minimap_blips", &Settings::minimap_blips, 0).clamped(0, 40),
    integer(Overlay, "minimap_blip_range", &Settings::minimap_blip_range, 300).clamped(20, 5000),
    text(Overlay, "minimap_blip_style", &Settings::minimap_blip_style, "blip_style_pickup_object"),
    flag(Overlay, "minimap_blip_catalog", &Settings::minimap_blip_catalog, false).onlyWhenSet(),
    flag(Overlay, "stat_probe", &Settings::stat_probe, false).onlyWhenSet(),
    integer(Overlay, "cursor_probe", &Settings::cursor_probe, 0).clamped(0, 2).onlyWhenSet(),
    single(Overlay, "tracker_x", &Settings::tracker_x, -1.0f).clamped(-1, 16384),
    single(Overlay, "tracker_y", &Settings::tracker_y, -1.0f).clamped(-1, 16384),
    single(Overlay, "icon_scale", &Settings::icon_scale, 1.0f).clamped(0.5, 2.0),
    single(Overlay, "overlay_opacity", &Settings::overlay_opacity, 0.94f).clamped(0.3, 1.0),
    single(Overlay, "menu_opacity", &Settings::menu_opacity, 0.94f).clamped(0.4, 1.0),
    integer(Overlay, "sync_delay_ms", &Settings::sync_delay_ms, 40).clamped(-50, 150),
    flag(Overlay, "progress_backups", &Settings::progress_backups, true).onlyWhenSet(),
    flag(Overlay, "layered_direct2d", &Settings::layered_direct2d, false).onlyWhenSet(),
    flag(Overlay, "cluster_pins", &Settings::cluster_pins, false).onlyWhenSet(),
    integer(Overlay, "route_stops", &Settings::route_stops, 8).clamped(2, 25).onlyWhenSet(),
    integer(Overlay, "progress_slot", &Settings::progress_slot, 1).clamped(1, 4).onlyWhenSet(),

    real(Calibration, "offset_wx", &Settings::offset_wx, 0.0, "%.2f").clamped(-500, 500),
    real(Calibration, "offset_wy", &Settings::offset_wy, 0.0, "%.2f").clamped(-500, 500),
    factor(Calibration, "cal_ax", &Settings::cal_ax, 3.0496009474e-05, "%.12e"),
    real(Calibration, "cal_bx", &Settings::cal_bx, 0.61589673, "%.10f"),
    factor(Calibration, "cal_ay", &Settings::cal_ay, -3.0489054678e-05, "%.12e"),
    real(Calibration, "cal_by", &Settings::cal_by, 0.52436612, "%.10f"),
};

// A row whose field does not fit its type, or whose default lies outside its range, would
// misread or miswrite a value without any test naming it; such a table does not compile.
constexpr bool fieldFitsType(const SettingKey& key) {
    const int fields = (key.text != nullptr) + (key.flag != nullptr) + (key.integer != nullptr) +
                       (key.source != nullptr) + (key.single != nullptr) + (key.real != nullptr);
    if (fields != 1 || (key.keyCode != nullptr) != (key.type == SettingType::Hotkey)) {
        return false;
    }
    switch (key.type) {
        case SettingType::Hotkey:
        case SettingType::Language:
        case SettingType::Text:
            return key.text != nullptr;
        case SettingType::Choice:
            return (key.integer != nullptr || key.source != nullptr) && !key.names.empty();
        case SettingType::Bool:
            return key.flag != nullptr;
        case SettingType::Integer:
            return key.integer != nullptr && key.hasRange;
        case SettingType::Float:
            return key.single != nullptr && key.hasRange;
        case SettingType::Real:
            return key.real != nullptr && key.format != nullptr;
    }
    return false;
}

constexpr bool isLowerName(std::string_view name) {
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z') {
            return false;
        }
    }
    return !name.empty();
}

constexpr bool wellFormed() {
    for (size_t i = 0; i < std::size(kSettingKeys); ++i) {
        const SettingKey& key = kSettingKeys[i];
        if (!fieldFitsType(key) || !isLowerName(key.name) ||
            (key.alias != nullptr && !isLowerName(key.alias))) {
            return false;
        }
        if (key.hasRange && key.type != SettingType::Choice &&
            !(key.lo <= key.defaultValue && key.defaultValue <= key.hi)) {
            return false;
        }
        if (key.writtenOnlyWhenSet && key.type != SettingType::Bool &&
            key.type != SettingType::Integer && key.type != SettingType::Hotkey) {
            return false;
        }
        // Sections are written in one block each.
        if (i > 0 && key.section < kSettingKeys[i - 1].section) {
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            const SettingKey& earlier = kSettingKeys[j];
            for (const char* name : {key.name, key.alias}) {
                if (name != nullptr &&
                    (std::string_view(name) == earlier.name ||
                     (earlier.alias != nullptr && std::string_view(name) == earlier.alias))) {
                    return false;
                }
            }
        }
    }
    return true;
}
static_assert(wellFormed());

}  // namespace

std::span<const SettingKey> settingKeys() {
    return kSettingKeys;
}

const SettingKey* findSettingKey(std::string_view name) {
    for (const SettingKey& key : kSettingKeys) {
        if (name == key.name || (key.alias != nullptr && name == key.alias)) {
            return &key;
        }
    }
    return nullptr;
}

}  // namespace kmap
