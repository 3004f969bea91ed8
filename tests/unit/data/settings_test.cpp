#include "data/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "scratch_folder.h"

namespace kmap {
namespace {

using test::freshScratchFolder;

const char* const kDefaultFile =
    "# KarvonaNativeMap configuration (Native World Map Overlay - Keyboard & Mouse)\r\n"
    "# Hotkeys: A-Z, 0-9, F1-F12, Home, End, PageUp, PageDown, Tab, or none\r\n"
    "# Live motion-sync tuning on native map: '[' (-5ms) and ']' (+5ms)\r\n"
    "\r\n"
    "[keys]\r\n"
    "menu_key=N\r\n"
    "overlay_toggle_key=O\r\n"
    "quick_collect_key=C\r\n"
    "quick_teleport_key=G\r\n"
    "\r\n"
    "[overlay]\r\n"
    "ui_language=en\r\n"
    "source=mapgenie\r\n"
    "overlay_enabled=1\r\n"
    "show_detail_on_hover=1\r\n"
    "hide_collected=0\r\n"
    "show_nearby_hud=0\r\n"
    "show_map_banner=1\r\n"
    "show_tracker=1\r\n"
    "tracker_corner=top-right\r\n"
    "game_sync=1\r\n"
    "minimap_blips=0\r\n"
    "minimap_blip_range=300\r\n"
    "minimap_blip_style=blip_style_pickup_object\r\n"
    "tracker_x=-1\r\n"
    "tracker_y=-1\r\n"
    "icon_scale=1\r\n"
    "overlay_opacity=0.94\r\n"
    "menu_opacity=0.94\r\n"
    "sync_delay_ms=40\r\n"
    "\r\n"
    "[calibration]\r\n"
    "offset_wx=0.00\r\n"
    "offset_wy=0.00\r\n"
    "cal_ax=3.049600947400e-05\r\n"
    "cal_bx=0.6158967300\r\n"
    "cal_ay=-3.048905467800e-05\r\n"
    "cal_by=0.5243661200\r\n";

TEST(Settings, MissingFileWritesTheDefaultLayoutByteForByte) {
    const auto folder = freshScratchFolder("settings-missing");
    const auto path = folder / "sub" / "KarvonaNativeMap.ini";
    Settings settings;
    EXPECT_FALSE(settings.load(path));
    EXPECT_EQ(platform::readWholeFile(path).value_or("<none>"), kDefaultFile);
    EXPECT_EQ(settings.serialize(), kDefaultFile);
    EXPECT_EQ(settings.menuKeyCode, 78u);
    EXPECT_EQ(settings.quickTeleportKeyCode, 71u);
    EXPECT_FALSE(settings.sourceFromFile);
    // Reading the written file back changes nothing but the remembered source line.
    Settings again;
    ASSERT_TRUE(again.load(path));
    EXPECT_TRUE(again.sourceFromFile);
    EXPECT_EQ(again.serialize(), kDefaultFile);
}

TEST(Settings, UnreadableFileKeepsTheDefaults) {
    // A folder where the file should be: it cannot be read, and the defaults file cannot
    // replace it either. Nothing crashes and nothing is lost.
    const auto folder = freshScratchFolder("settings-unreadable");
    std::filesystem::create_directories(folder / "KarvonaNativeMap.ini");
    Settings settings;
    settings.menu_key = "F3";
    EXPECT_FALSE(settings.load(folder / "KarvonaNativeMap.ini"));
    EXPECT_EQ(settings.menuKeyCode, 114u);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "KarvonaNativeMap.ini"));
}

TEST(Settings, AnExistingFileThatCannotBeReadIsNotReplaced) {
    // A link to a settings file on a drive that is not there right now: the link must survive
    // the start, not become a defaults file.
    const auto folder = freshScratchFolder("settings-dangling");
    const auto path = folder / "KarvonaNativeMap.ini";
    std::error_code ec;
    std::filesystem::create_symlink(folder / "offline" / "KarvonaNativeMap.ini", path, ec);
    if (ec) {
        GTEST_SKIP() << "no symbolic links here: " << ec.message();
    }
    Settings settings;
    EXPECT_FALSE(settings.load(path));
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(path)));
    EXPECT_EQ(platform::listFolder(folder).size(), 1u);
}

// Each line read over the defaults, and the line save writes for it afterwards.
TEST(Settings, LinesAreReadLenientlyAndClamped) {
    struct Case {
        const char* input;
        const char* written;
    };
    const Case cases[] = {
        {"MENU_KEY = f5", "menu_key=f5"},
        {"minimap_blips=99", "minimap_blips=40"},
        {"minimap_blips=-3", "minimap_blips=0"},
        {"minimap_blips=4294967336", "minimap_blips=40"},  // beyond 32 bits saturates
        {"minimap_blip_range=5", "minimap_blip_range=20"},
        {"minimap_blip_range=abc", "minimap_blip_range=20"},
        {"minimap_blip_range= +750m", "minimap_blip_range=750"},
        {"icon_scale=3", "icon_scale=2"},
        {"icon_scale=nan", "icon_scale=0.5"},
        {"icon_scale=1.25", "icon_scale=1.25"},
        {"overlay_opacity=0", "overlay_opacity=0.3"},
        {"menu_opacity=0.1", "menu_opacity=0.4"},
        {"tracker_x=1e60", "tracker_x=16384"},
        {"tracker_y=123.456789", "tracker_y=123.457"},
        {"sync_delay_ms=-80", "sync_delay_ms=-50"},
        {"sync_delay_ms=999", "sync_delay_ms=150"},
        {"cursor_probe=5", "cursor_probe=2"},
        {"offset_wx=1e300", "offset_wx=500.00"},
        {"offset_wy=-12.345", "offset_wy=-12.35"},
        {"cal_ax=0", "cal_ax=3.049600947400e-05"},
        {"cal_ay=abc", "cal_ay=-3.048905467800e-05"},
        {"cal_ax=1e-3", "cal_ax=1.000000000000e-03"},
        {"cal_bx=0", "cal_bx=0.0000000000"},
        {"cal_by=-2.5", "cal_by=-2.5000000000"},
        {"hide_collected=maybe", "hide_collected=0"},
        {"overlay_enabled=maybe", "overlay_enabled=1"},
        {"Overlay_Enabled = OFF", "overlay_enabled=0"},
        {"show_nearby_hud=Yes", "show_nearby_hud=1"},
        {"STAT_PROBE = on", "stat_probe=1"},
        {"minimap_blip_catalog=true", "minimap_blip_catalog=1"},
        {"game_sync=no", "game_sync=0"},
        {"progress_backups=No", "progress_backups=0"},
        {"source=ALL", "source=both"},
        {"source=en", "source=mapgenie"},
        {"source=zh", "source=gamersky"},
        {"tracker_corner=Top-Left", "tracker_corner=top-right"},
        {"tracker_corner=bottom-left", "tracker_corner=bottom-left"},
        {"tracker_corner=bottom-right", "tracker_corner=bottom-right"},
        {"ui_language=Chinese", "ui_language=zh"},
        {"language= Fr \t", "ui_language=fr"},
        {"ui_language= pT-bR ", "ui_language=pT-bR"},
        {"minimap_blip_style=", "minimap_blip_style=blip_style_pickup_object"},
        {"minimap_blip_style = blip_style_mission ", "minimap_blip_style=blip_style_mission"},
        {"[overlay] hide_collected=1", "hide_collected=0"},
        {"; hide_collected=1", "hide_collected=0"},
        {"# hide_collected=1", "hide_collected=0"},
        {"hide_collected 1", "hide_collected=0"},
        {"hide_collected=1\r", "hide_collected=1"},
        {"unknown_key=1", "hide_collected=0"},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.parse(c.input);
        const std::string file = settings.serialize();
        EXPECT_NE(file.find(std::string("\r\n") + c.written + "\r\n"), std::string::npos)
            << c.input << " should write " << c.written;
    }
}

// Every key once, out of order, in mixed case and with a value other than its default; the
// file written afterwards is the fixed layout byte for byte, the keys written only when set
// included.
TEST(Settings, EveryKeyIsReadAndWrittenBackInTheFixedLayout) {
    Settings settings;
    settings.parse(
        "progress_backups=off\n"
        "CAL_BY = -0.75\n"
        "cal_ay=2.5e-4\n"
        "cal_bx=1.125\n"
        "cal_ax=-7.25e-06\n"
        "offset_wy=-499.994\n"
        "offset_wx=12.3\n"
        "Sync_Delay_Ms=-35\n"
        "menu_opacity=0.55\n"
        "overlay_opacity=0.625\n"
        "icon_scale=1.75\n"
        "tracker_y=480.25\n"
        "tracker_x=1024\n"
        "cursor_probe=2\n"
        "stat_probe=yes\n"
        "minimap_blip_catalog=on\n"
        "minimap_blip_style=blip_style_mission\n"
        "minimap_blip_range=1200\n"
        "minimap_blips=25\n"
        "game_sync=off\n"
        "tracker_corner=bottom-left\n"
        "show_tracker=0\n"
        "show_map_banner=false\n"
        "show_nearby_hud=true\n"
        "hide_collected=1\n"
        "show_detail_on_hover=no\n"
        "overlay_enabled=0\n"
        "source=both\n"
        "language=french\n"
        "quick_teleport_key=F12\n"
        "quick_collect_key=none\n"
        "overlay_toggle_key=home\n"
        "menu_key=0x70\n");
    EXPECT_EQ(settings.serialize(),
              "# KarvonaNativeMap configuration (Native World Map Overlay - Keyboard & Mouse)\r\n"
              "# Hotkeys: A-Z, 0-9, F1-F12, Home, End, PageUp, PageDown, Tab, or none\r\n"
              "# Live motion-sync tuning on native map: '[' (-5ms) and ']' (+5ms)\r\n"
              "\r\n"
              "[keys]\r\n"
              "menu_key=0x70\r\n"
              "overlay_toggle_key=home\r\n"
              "quick_collect_key=none\r\n"
              "quick_teleport_key=F12\r\n"
              "\r\n"
              "[overlay]\r\n"
              "ui_language=fr\r\n"
              "source=both\r\n"
              "overlay_enabled=0\r\n"
              "show_detail_on_hover=0\r\n"
              "hide_collected=1\r\n"
              "show_nearby_hud=1\r\n"
              "show_map_banner=0\r\n"
              "show_tracker=0\r\n"
              "tracker_corner=bottom-left\r\n"
              "game_sync=0\r\n"
              "minimap_blips=25\r\n"
              "minimap_blip_range=1200\r\n"
              "minimap_blip_style=blip_style_mission\r\n"
              "minimap_blip_catalog=1\r\n"
              "stat_probe=1\r\n"
              "cursor_probe=2\r\n"
              "tracker_x=1024\r\n"
              "tracker_y=480.25\r\n"
              "icon_scale=1.75\r\n"
              "overlay_opacity=0.625\r\n"
              "menu_opacity=0.55\r\n"
              "sync_delay_ms=-35\r\n"
              "progress_backups=0\r\n"
              "\r\n"
              "[calibration]\r\n"
              "offset_wx=12.30\r\n"
              "offset_wy=-499.99\r\n"
              "cal_ax=-7.250000000000e-06\r\n"
              "cal_bx=1.1250000000\r\n"
              "cal_ay=2.500000000000e-04\r\n"
              "cal_by=-0.7500000000\r\n");
    EXPECT_EQ(settings.menuKeyCode, 112u);
    EXPECT_EQ(settings.overlayToggleKeyCode, 36u);
    EXPECT_EQ(settings.quickCollectKeyCode, 0u);
    EXPECT_EQ(settings.quickTeleportKeyCode, 123u);
    EXPECT_TRUE(settings.sourceFromFile);
}

TEST(Settings, LaterLinesWinAndSectionsCarryNoMeaning) {
    Settings settings;
    settings.parse("[calibration]\nmenu_key=F5\r\n  [keys]  \nmenu_key=home\nhide_collected=1\n");
    EXPECT_EQ(settings.menu_key, "home");
    EXPECT_EQ(settings.menuKeyCode, 36u);
    EXPECT_TRUE(settings.hide_collected);
    EXPECT_FALSE(settings.sourceFromFile);
    settings.parse("menu_key=\nquick_collect_key=F13\nquick_teleport_key=none\nsource=x");
    EXPECT_EQ(settings.menuKeyCode, 0u);
    EXPECT_EQ(settings.quickCollectKeyCode, 67u);
    EXPECT_EQ(settings.quickTeleportKeyCode, 0u);
    EXPECT_TRUE(settings.sourceFromFile);
    EXPECT_EQ(settings.source, DataSource::Gamersky);
}

// A file saved by an editor with other line ends, or with a byte-order mark, reads the same.
TEST(Settings, EveryLineEndAndALeadingByteOrderMarkAreRead) {
    for (const char* text :
         {"menu_key=home\nhide_collected=1\n", "menu_key=home\r\nhide_collected=1",
          "menu_key=home\rhide_collected=1\r", "\xEF\xBB\xBFmenu_key=home\rhide_collected=1"}) {
        Settings settings;
        settings.parse(text);
        EXPECT_EQ(settings.menu_key, "home") << text;
        EXPECT_TRUE(settings.hide_collected) << text;
    }
}

// Text editors save "Unicode" as UTF-16 with a byte-order mark: such a file gives its values,
// and the first save writes them back as UTF-8 instead of replacing them with the defaults.
TEST(Settings, AFileSavedAsUtf16IsReadAndRewrittenAsUtf8) {
    const std::u16string text =
        u"[keys]\r\nmenu_key=F5\r\n[overlay]\r\nhide_collected=1\r\n"
        u"minimap_blip_style=blip_é\r\nsync_delay_ms=85\r\n";
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "UTF-16LE" : "UTF-16BE");
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char16_t unit : text) {
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        const auto folder = freshScratchFolder(little ? "settings-utf16le" : "settings-utf16be");
        const auto path = folder / "KarvonaNativeMap.ini";
        ASSERT_TRUE(platform::replaceFileAtomically(path, bytes));
        Settings settings;
        ASSERT_TRUE(settings.load(path));
        EXPECT_EQ(settings.menu_key, "F5");
        EXPECT_EQ(settings.menuKeyCode, 116u);
        EXPECT_TRUE(settings.hide_collected);
        EXPECT_EQ(settings.minimap_blip_style, "blip_\xC3\xA9");
        EXPECT_EQ(settings.sync_delay_ms, 85);

        ASSERT_TRUE(settings.save(path));
        Settings reread;
        ASSERT_TRUE(reread.load(path));
        EXPECT_EQ(reread.serialize(), settings.serialize());
        EXPECT_EQ(platform::readWholeFile(path).value_or(""), settings.serialize());
        EXPECT_EQ(reread.sync_delay_ms, 85);
    }
}

TEST(Settings, HotkeyNames) {
    struct Case {
        const char* text;
        uint32_t code;
    };
    const Case cases[] = {
        {"f5", 116},    {" F1 ", 112},  {"F12", 123},     {"F13", 78},
        {"F0", 78},     {"F", 70},      {"7", 55},        {"z", 90},
        {"?", 78},      {"", 0},        {"  ", 0},        {"none", 0},
        {"NoNe", 0},    {"home", 36},   {"End", 35},      {"pgup", 33},
        {"PageUp", 33}, {"PGDN", 34},   {"pagedown", 34}, {"Tab", 9},
        {"del", 46},    {"Delete", 46}, {"0x70", 112},    {"0X1b", 27},
        {"0x", 0},      {"0xzz", 0},    {"ESC", 78},      {"F99999999999", 78},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseHotkey(c.text, 78), c.code) << '"' << c.text << '"';
    }
}

// The same hotkey text gives the same key in every build: the hexadecimal form is read as
// strtoul reads it where unsigned long has 32 bits (the Windows C library), so a code beyond 32
// bits saturates instead of losing its high digits. One case parts from that library on
// purpose: it negates a saturated value too, which turns -100000041 into 1, the left mouse
// button.
TEST(Settings, HexadecimalKeyCodesAreReadWith32Bits) {
    struct Case {
        const char* text;
        uint32_t code;
        bool asCLibrary;
    };
    const Case cases[] = {
        {"0x41", 65, true},
        {"0x1ff", 511, true},
        {"0xFFFFFFFF", 0xFFFFFFFFu, true},
        {"0x0000000000000041", 65, true},
        {"0x100000041", 0xFFFFFFFFu, true},
        {"0x100000000", 0xFFFFFFFFu, true},
        {"0xFFFFFFFFFFFFFFFFFFFFFFFF", 0xFFFFFFFFu, true},
        {"0x-1", 0xFFFFFFFFu, true},
        {"0x-41", 0xFFFFFFBFu, true},
        {"0x-100000041", 0xFFFFFFFFu, false},
        {"0x+41", 65, true},
        {"0x 41", 65, true},
        {"0x0x41", 65, true},
        {"0x41zz", 65, true},
        {"0x-", 0, true},
        {"0x- 41", 0, true},
        {"0x0x", 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseHotkey(c.text, 78), c.code) << c.text;
        if constexpr (sizeof(unsigned long) == 4) {
            if (c.asCLibrary) {
                EXPECT_EQ(std::strtoul(c.text + 2, nullptr, 16), c.code)
                    << c.text << " (C library)";
            }
        }
    }
}

TEST(Settings, BoolAndLanguageTexts) {
    EXPECT_TRUE(parseBoolSetting(" TRUE ", false));
    EXPECT_FALSE(parseBoolSetting("Off", true));
    EXPECT_TRUE(parseBoolSetting("2", true));
    EXPECT_FALSE(parseBoolSetting("", false));
    EXPECT_EQ(normalizeLanguage("English"), "en");
    EXPECT_EQ(normalizeLanguage("FRENCH"), "fr");
    EXPECT_EQ(normalizeLanguage("cn"), "zh");
    EXPECT_EQ(normalizeLanguage(" \tDe\r"), "De");
    EXPECT_EQ(normalizeLanguage(""), "");
}

TEST(Settings, SaveClampsTheCornerAndRoundTrips) {
    const auto folder = freshScratchFolder("settings-roundtrip");
    const auto path = folder / "KarvonaNativeMap.ini";
    Settings settings;
    settings.tracker_corner = 7;
    ASSERT_TRUE(settings.save(path));
    EXPECT_NE(platform::readWholeFile(path)->find("\r\ntracker_corner=bottom-right\r\n"),
              std::string::npos);
    settings.tracker_corner = -2;
    settings.menu_key = "PageDown";
    settings.ui_language = "zh";
    settings.source = DataSource::Both;
    settings.show_tracker = false;
    settings.minimap_blips = 12;
    settings.cursor_probe = 1;
    settings.stat_probe = true;
    settings.tracker_x = 512.5f;
    settings.icon_scale = 1.35f;
    settings.sync_delay_ms = -15;
    settings.offset_wx = -3.25;
    settings.cal_bx = 0.123456789;
    ASSERT_TRUE(settings.save(path));
    EXPECT_EQ(platform::listFolder(folder).size(), 1u);  // no temporary file left behind
    Settings loaded;
    ASSERT_TRUE(loaded.load(path));
    EXPECT_EQ(loaded.tracker_corner, 0);
    EXPECT_EQ(loaded.menuKeyCode, 34u);
    EXPECT_EQ(loaded.ui_language, "zh");
    EXPECT_EQ(loaded.source, DataSource::Both);
    EXPECT_FALSE(loaded.show_tracker);
    EXPECT_EQ(loaded.minimap_blips, 12);
    EXPECT_EQ(loaded.cursor_probe, 1);
    EXPECT_TRUE(loaded.stat_probe);
    EXPECT_EQ(loaded.tracker_x, 512.5f);
    EXPECT_EQ(loaded.icon_scale, 1.35f);
    EXPECT_EQ(loaded.sync_delay_ms, -15);
    EXPECT_EQ(loaded.offset_wx, -3.25);
    EXPECT_EQ(loaded.cal_bx, 0.123456789);
    settings.tracker_corner = 0;
    EXPECT_EQ(loaded.serialize(), settings.serialize());
}

TEST(Settings, LanguageDefaultsFollowTheSystemUnlessTheFileDecided) {
    const auto folder = freshScratchFolder("settings-language");
    const auto lang = folder / "data" / "lang";
    std::filesystem::create_directories(lang);
    ASSERT_TRUE(platform::replaceFileAtomically(lang / "zh.txt", "@name=x\n"));

    // First start: the defaults file says en and mapgenie, the running plug-in uses zh.
    Settings first;
    EXPECT_FALSE(first.load(folder / "KarvonaNativeMap.ini"));
    first.applyLanguageDefaults(lang, u"zh-CN");
    EXPECT_EQ(first.ui_language, "zh");
    EXPECT_EQ(first.source, DataSource::Gamersky);
    EXPECT_NE(platform::readWholeFile(folder / "KarvonaNativeMap.ini")->find("source=mapgenie"),
              std::string::npos);

    Settings namedSource;
    namedSource.parse("source=mapgenie");
    namedSource.applyLanguageDefaults(lang, u"zh-CN");
    EXPECT_EQ(namedSource.ui_language, "zh");
    EXPECT_EQ(namedSource.source, DataSource::MapGenie);

    Settings chosen;
    chosen.parse("ui_language=fr");
    chosen.applyLanguageDefaults(lang, u"zh-CN");
    EXPECT_EQ(chosen.ui_language, "fr");
    EXPECT_EQ(chosen.source, DataSource::MapGenie);

    Settings noSystemLanguage;
    noSystemLanguage.applyLanguageDefaults(lang, u"");
    EXPECT_EQ(noSystemLanguage.ui_language, "en");
    Settings unknown;
    unknown.applyLanguageDefaults(lang, u"de-DE");
    EXPECT_EQ(unknown.ui_language, "en");
}

}  // namespace
}  // namespace kmap
