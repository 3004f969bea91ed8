#pragma once
// The user settings file "KarvonaNativeMap.ini": read leniently (sections and comments ignored,
// keys in any case, unknown keys skipped, numbers clamped to their ranges), written in one
// fixed layout with CR LF line ends. Fields keep the names of their file keys.
//
// Threads: load and applyLanguageDefaults run once at start-up before the overlay thread
// exists; afterwards only the overlay thread changes the record. The script thread reads
// stat_probe, minimap_blip_catalog and minimap_blip_style, the keyboard callback the four key
// codes; no command changes those.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kmap {

enum class DataSource : int32_t { Gamersky = 0, MapGenie = 1, Both = 2 };

// Windows virtual-key codes of the default hotkeys.
inline constexpr uint32_t kDefaultMenuKey = 'N';
inline constexpr uint32_t kDefaultOverlayToggleKey = 'O';
inline constexpr uint32_t kDefaultQuickCollectKey = 'C';
inline constexpr uint32_t kDefaultQuickTeleportKey = 'G';

struct Settings {
    // [keys]: hotkey texts as the user wrote them; the codes below are derived from them.
    std::string menu_key = "N";
    std::string overlay_toggle_key = "O";
    std::string quick_collect_key = "C";
    std::string quick_teleport_key = "G";

    // [overlay]
    std::string ui_language;  // empty: detected at start-up, written as "en"
    DataSource source = DataSource::MapGenie;
    bool overlay_enabled = true;
    bool show_detail_on_hover = true;
    bool hide_collected = false;
    bool show_nearby_hud = false;
    bool show_map_banner = true;
    bool show_tracker = true;
    int32_t tracker_corner = 1;  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
    bool game_sync = true;
    int32_t minimap_blips = 0;         // 0..40
    int32_t minimap_blip_range = 300;  // metres, 20..5000
    std::string minimap_blip_style = "blip_style_pickup_object";
    bool minimap_blip_catalog = false;
    bool stat_probe = false;
    int32_t cursor_probe = 0;  // 0..2
    float tracker_x = -1.0f;   // -1..16384; negative: placed by tracker_corner
    float tracker_y = -1.0f;
    float icon_scale = 1.0f;        // 0.5..2.0
    float overlay_opacity = 0.94f;  // 0.3..1.0
    float menu_opacity = 0.94f;     // 0.4..1.0
    int32_t sync_delay_ms = 40;     // -50..150

    // [calibration]
    double offset_wx = 0.0;  // world metres, -500..500
    double offset_wy = 0.0;
    double cal_ax = 3.0496009474e-05;
    double cal_bx = 0.61589673;
    double cal_ay = -3.0489054678e-05;
    double cal_by = 0.52436612;

    uint32_t menuKeyCode = kDefaultMenuKey;
    uint32_t overlayToggleKeyCode = kDefaultOverlayToggleKey;
    uint32_t quickCollectKeyCode = kDefaultQuickCollectKey;
    uint32_t quickTeleportKeyCode = kDefaultQuickTeleportKey;
    bool sourceFromFile = false;  // the file held a source line

    // Reads the file over the values held. False when it cannot be read; the values held stay,
    // and when there was no file at all the defaults file has been written (as far as that was
    // possible). A file that exists but cannot be read is left as it is.
    bool load(const std::filesystem::path& path);
    // Applies the lines of a settings text over the values held (what load does after reading).
    void parse(std::string_view text);
    // Fills an empty ui_language from the system's preferred UI language matched against the
    // language folder, and picks the Gamersky source for "zh" when the file named no source.
    void applyLanguageDefaults(const std::filesystem::path& languageFolder);
    void applyLanguageDefaults(const std::filesystem::path& languageFolder,
                               std::u16string_view preferredUiLanguage);

    // Replaces the file atomically with the fixed layout; false when it could not be written
    // (the old file is then left as it was).
    bool save(const std::filesystem::path& path) const;
    // The bytes save writes.
    std::string serialize() const;

    // Recomputes the four key codes from the hotkey texts.
    void updateKeyCodes();
};

// "1", "true", "yes", "on" and "0", "false", "no", "off" in any case; else `def`.
bool parseBoolSetting(std::string_view text, bool def);
// A hotkey name (A-Z, 0-9, F1-F12, Home, End, PgUp/PageUp, PgDn/PageDown, Tab, Del/Delete,
// 0x plus a hexadecimal code) as a virtual-key code; empty text and "none" give 0, anything
// else `def`.
uint32_t parseHotkey(std::string_view text, uint32_t def);
// en/english, fr/french, zh/cn/chinese in any case give en, fr, zh; any other value is returned
// trimmed with its case kept.
std::string normalizeLanguage(std::string_view text);

}  // namespace kmap
