#pragma once
// The user settings file "KarvonaNativeMap.ini": read leniently (sections and comments ignored,
// keys in any case, unknown keys skipped, numbers clamped to their ranges), written in one
// fixed layout with CR LF line ends. Fields keep the names of their file keys.
//
// Threads: load and applyLanguageDefaults run once at start-up before the overlay thread
// exists; afterwards only the overlay thread touches the record. The script thread works from
// its own copy of the few it uses (ScriptSettings, handed over through the bridge), the
// keyboard callback from the key codes copied into keyBindings().

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/bridge_values.h"
#include "platform/files.h"

namespace kmap {

enum class DataSource : int32_t { Gamersky = 0, MapGenie = 1, Both = 2 };

// The values of tracker_by.
inline constexpr int32_t kTrackerByGroup = 0;
inline constexpr int32_t kTrackerByPlace = 1;

// Every field named like a file key is one row of the key table (settings_keys.cpp), which
// gives its default, its range and how it is read and written.
struct Settings {
    // [keys]: hotkey texts as the user wrote them; the codes below are derived from them.
    std::string menu_key;
    std::string overlay_toggle_key;
    std::string quick_collect_key;
    std::string quick_teleport_key;
    std::string route_key;  // empty: no key

    // [overlay]
    std::string ui_language;  // empty: detected at start-up
    DataSource source{};
    bool overlay_enabled{};
    bool show_detail_on_hover{};
    bool hide_collected{};
    bool show_nearby_hud{};
    bool show_map_banner{};
    bool show_tracker{};
    int32_t tracker_corner{};  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
    bool game_sync{};
    int32_t minimap_blips{};
    int32_t minimap_blip_range{};  // metres
    std::string minimap_blip_style;
    bool minimap_blip_catalog{};
    bool stat_probe{};
    int32_t cursor_probe{};
    float tracker_x{};  // pixels; negative: placed by tracker_corner
    float tracker_y{};
    float icon_scale{};
    float overlay_opacity{};
    float menu_opacity{};
    int32_t sync_delay_ms{};
    bool progress_backups{};  // daily copies of progress.json and learned_items.txt
    bool layered_direct2d{};  // the layered presentation drawn by Direct2D, not the CPU
    bool cluster_pins{};      // crowded pins drawn as one cluster disc
    int32_t route_stops{};    // how many nearest uncollected markers a route visits
    bool show_places{};       // the places: Filters section, card line, search, completion toast
    int32_t tracker_by{};     // 0 the tracker counts by category group, 1 by place
    bool marker_notes{};      // the player's own notes on the card, the pins and in the search
    int32_t progress_slot{};  // 1: progress.json, 2..4: progress-N.json

    // [calibration]
    double offset_wx{};  // world metres
    double offset_wy{};
    double cal_ax{};
    double cal_bx{};
    double cal_ay{};
    double cal_by{};

    uint32_t menuKeyCode{};
    uint32_t overlayToggleKeyCode{};
    uint32_t quickCollectKeyCode{};
    uint32_t quickTeleportKeyCode{};
    uint32_t routeKeyCode{};
    bool sourceFromFile = false;  // the file held a source line

    // Every key at its default, the key codes derived from the default texts.
    Settings();

    // Reads the file over the values held. False when it cannot be read; the values held stay,
    // and when there was no file at all the defaults file has been written (as far as that was
    // possible). A file that exists but cannot be read is left as it is.
    bool load(const std::filesystem::path& path);
    // Applies the lines of a settings text over the values held (what load does after
    // reading). UTF-8, with or without a byte-order mark, or UTF-16 with one (textFileAsUtf8).
    void parse(std::string_view bytes);
    // Fills an empty ui_language from the system's preferred UI language matched against the
    // language folder, and picks the Gamersky source for "zh" when the file named no source.
    void applyLanguageDefaults(const std::filesystem::path& languageFolder);
    void applyLanguageDefaults(const std::filesystem::path& languageFolder,
                               std::u16string_view preferredUiLanguage);

    // Replaces the file atomically with the fixed layout. Success, or why it could not be
    // written (the old file is then left as it was).
    platform::WriteResult save(const std::filesystem::path& path) const;
    // The bytes save writes.
    std::string serialize() const;

    // Recomputes the five key codes from the hotkey texts.
    void updateKeyCodes();
};

// The script thread's copy of the settings it uses.
ScriptSettings scriptSettingsOf(const Settings& settings);

// "1", "true", "yes", "on" and "0", "false", "no", "off" in any case; else `def`.
bool parseBoolSetting(std::string_view text, bool def);
// A hotkey name (A-Z, 0-9, F1-F12, Home, End, PgUp/PageUp, PgDn/PageDown, Tab, Del/Delete,
// 0x plus a hexadecimal code, read as a 32-bit strtoul reads it: a code beyond 32 bits gives
// 0xFFFFFFFF, which is no key) as a virtual-key code; empty text and "none" give 0, anything
// else `def`.
uint32_t parseHotkey(std::string_view text, uint32_t def);
// en/english, fr/french, zh/cn/chinese in any case give en, fr, zh; any other value is returned
// trimmed with its case kept.
std::string normalizeLanguage(std::string_view text);

}  // namespace kmap
