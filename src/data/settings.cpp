#include "data/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "data/saved_file.h"
#include "i18n/language.h"
#include "platform/files.h"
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

// Reads like atoi (leading white space, an optional sign, decimal digits, 0 without digits),
// but a value beyond the 32-bit range saturates instead of being undefined.
int32_t readInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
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

const char* const kCornerNames[4] = {"top-left", "top-right", "bottom-left", "bottom-right"};

const char* sourceName(DataSource source) {
    switch (source) {
        case DataSource::MapGenie:
            return "mapgenie";
        case DataSource::Both:
            return "both";
        default:
            return "gamersky";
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
        return static_cast<uint32_t>(std::strtoul(name.c_str() + 2, nullptr, 16));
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

void Settings::updateKeyCodes() {
    menuKeyCode = parseHotkey(menu_key, kDefaultMenuKey);
    overlayToggleKeyCode = parseHotkey(overlay_toggle_key, kDefaultOverlayToggleKey);
    quickCollectKeyCode = parseHotkey(quick_collect_key, kDefaultQuickCollectKey);
    quickTeleportKeyCode = parseHotkey(quick_teleport_key, kDefaultQuickTeleportKey);
}

void Settings::parse(std::string_view text) {
    size_t lineStart = 0;
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = text.size();
        }
        const std::string_view line = trimmed(text.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string key = toLowerAscii(trimmed(line.substr(0, equals)));
        const std::string value(trimmed(line.substr(equals + 1)));

        if (key == "menu_key") {
            menu_key = value;
        } else if (key == "overlay_toggle_key") {
            overlay_toggle_key = value;
        } else if (key == "quick_collect_key") {
            quick_collect_key = value;
        } else if (key == "quick_teleport_key") {
            quick_teleport_key = value;
        } else if (key == "ui_language" || key == "language") {
            ui_language = normalizeLanguage(value);
        } else if (key == "source") {
            sourceFromFile = true;
            const std::string name = toLowerAscii(value);
            if (name == "mapgenie" || name == "en") {
                source = DataSource::MapGenie;
            } else if (name == "both" || name == "all") {
                source = DataSource::Both;
            } else {
                source = DataSource::Gamersky;
            }
        } else if (key == "overlay_enabled") {
            overlay_enabled = parseBoolSetting(value, true);
        } else if (key == "show_detail_on_hover") {
            show_detail_on_hover = parseBoolSetting(value, true);
        } else if (key == "hide_collected") {
            hide_collected = parseBoolSetting(value, false);
        } else if (key == "show_nearby_hud") {
            show_nearby_hud = parseBoolSetting(value, false);
        } else if (key == "show_map_banner") {
            show_map_banner = parseBoolSetting(value, true);
        } else if (key == "show_tracker") {
            show_tracker = parseBoolSetting(value, true);
        } else if (key == "tracker_corner") {
            tracker_corner = 1;
            for (int32_t corner : {0, 2, 3}) {
                if (value == kCornerNames[corner]) {
                    tracker_corner = corner;
                }
            }
        } else if (key == "game_sync") {
            game_sync = parseBoolSetting(value, true);
        } else if (key == "minimap_blips") {
            minimap_blips = std::clamp(readInteger(value), 0, 40);
        } else if (key == "minimap_blip_range") {
            minimap_blip_range = std::clamp(readInteger(value), 20, 5000);
        } else if (key == "minimap_blip_style") {
            if (!value.empty()) {
                minimap_blip_style = value;
            }
        } else if (key == "minimap_blip_catalog") {
            minimap_blip_catalog = parseBoolSetting(value, false);
        } else if (key == "stat_probe") {
            stat_probe = parseBoolSetting(value, false);
        } else if (key == "cursor_probe") {
            cursor_probe = std::clamp(readInteger(value), 0, 2);
        } else if (key == "tracker_x") {
            tracker_x = readClampedFloat(value, -1.0f, 16384.0f);
        } else if (key == "tracker_y") {
            tracker_y = readClampedFloat(value, -1.0f, 16384.0f);
        } else if (key == "icon_scale") {
            icon_scale = readClampedFloat(value, 0.5f, 2.0f);
        } else if (key == "overlay_opacity") {
            overlay_opacity = readClampedFloat(value, 0.3f, 1.0f);
        } else if (key == "menu_opacity") {
            menu_opacity = readClampedFloat(value, 0.4f, 1.0f);
        } else if (key == "sync_delay_ms") {
            sync_delay_ms = std::clamp(readInteger(value), -50, 150);
        } else if (key == "offset_wx") {
            offset_wx = std::clamp(readReal(value), -500.0, 500.0);
        } else if (key == "offset_wy") {
            offset_wy = std::clamp(readReal(value), -500.0, 500.0);
        } else if (key == "cal_ax" || key == "cal_ay") {
            // A zero or unreadable factor keeps the one held.
            const double factor = readReal(value);
            if (std::fabs(factor) > 1e-9) {
                (key == "cal_ax" ? cal_ax : cal_ay) = factor;
            }
        } else if (key == "cal_bx") {
            cal_bx = readReal(value);
        } else if (key == "cal_by") {
            cal_by = readReal(value);
        }
    }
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
    std::string out;
    const auto line = [&out](std::string_view text) {
        out += text;
        out += "\r\n";
    };
    const auto keyValue = [&line](std::string_view key, std::string_view value) {
        line(std::string(key) + "=" + std::string(value));
    };
    const auto flag = [&keyValue](std::string_view key, bool value) {
        keyValue(key, value ? "1" : "0");
    };
    // printf %g with six significant digits is the default stream format of a float.
    const auto real = [&keyValue](std::string_view key, float value) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
        keyValue(key, buffer);
    };
    const auto formatted = [](const char* format, double value) {
        // Sized to the result, so that no value is cut.
        const int size = std::snprintf(nullptr, 0, format, value);
        std::string text(static_cast<size_t>(std::max(size, 0)), '\0');
        std::snprintf(text.data(), text.size() + 1, format, value);
        return text;
    };

    line("# KarvonaNativeMap configuration (Native World Map Overlay - Keyboard & Mouse)");
    line("# Hotkeys: A-Z, 0-9, F1-F12, Home, End, PageUp, PageDown, Tab, or none");
    line("# Live motion-sync tuning on native map: '[' (-5ms) and ']' (+5ms)");
    line("");
    line("[keys]");
    keyValue("menu_key", menu_key);
    keyValue("overlay_toggle_key", overlay_toggle_key);
    keyValue("quick_collect_key", quick_collect_key);
    keyValue("quick_teleport_key", quick_teleport_key);
    line("");
    line("[overlay]");
    keyValue("ui_language", ui_language.empty() ? "en" : ui_language);
    keyValue("source", sourceName(source));
    flag("overlay_enabled", overlay_enabled);
    flag("show_detail_on_hover", show_detail_on_hover);
    flag("hide_collected", hide_collected);
    flag("show_nearby_hud", show_nearby_hud);
    flag("show_map_banner", show_map_banner);
    flag("show_tracker", show_tracker);
    keyValue("tracker_corner", kCornerNames[std::clamp(tracker_corner, 0, 3)]);
    flag("game_sync", game_sync);
    keyValue("minimap_blips", std::to_string(minimap_blips));
    keyValue("minimap_blip_range", std::to_string(minimap_blip_range));
    keyValue("minimap_blip_style", minimap_blip_style);
    if (minimap_blip_catalog) {
        line("minimap_blip_catalog=1");
    }
    if (stat_probe) {
        line("stat_probe=1");
    }
    if (cursor_probe != 0) {
        keyValue("cursor_probe", std::to_string(cursor_probe));
    }
    real("tracker_x", tracker_x);
    real("tracker_y", tracker_y);
    real("icon_scale", icon_scale);
    real("overlay_opacity", overlay_opacity);
    real("menu_opacity", menu_opacity);
    keyValue("sync_delay_ms", std::to_string(sync_delay_ms));
    line("");
    line("[calibration]");
    keyValue("offset_wx", formatted("%.2f", offset_wx));
    keyValue("offset_wy", formatted("%.2f", offset_wy));
    keyValue("cal_ax", formatted("%.12e", cal_ax));
    keyValue("cal_bx", formatted("%.10f", cal_bx));
    keyValue("cal_ay", formatted("%.12e", cal_ay));
    keyValue("cal_by", formatted("%.10f", cal_by));
    return out;
}

bool Settings::save(const std::filesystem::path& path) const {
    return saveWholeFile(path, serialize());
}

}  // namespace kmap
