// The command dispatcher: what each id changes, what it saves, and the actions behind the card
// buttons and the keys.

#include <gtest/gtest.h>

#include <functional>

#include "core/log.h"
#include "input_fixture.h"
#include "log_capture.h"
#include "model/save_notices.h"

namespace kmap {
namespace {

using test::InputTest;

struct Commands : InputTest {
    void run(CommandId id) { input.runCommand(*state, bridge, player, id); }
    void run(int32_t id) { run(static_cast<CommandId>(id)); }
    Settings saved() const {
        Settings settings;
        settings.load(state->settingsPath);
        return settings;
    }
};

TEST(CommandCycles, StepForwardFromTheNearestStep) {
    struct Case {
        float value;
        float next;
    };
    for (const Case& c :
         {Case{1.0f, 1.25f}, Case{1.25f, 1.5f}, Case{1.5f, 0.75f}, Case{0.75f, 1.0f},
          Case{2.0f, 1.25f}, Case{0.84f, 1.0f}, Case{1.16f, 1.5f}, Case{1.14f, 1.25f}}) {
        EXPECT_FLOAT_EQ(nextIconScale(c.value), c.next) << "icon scale " << c.value;
    }
    // The default 0.94 is a step of its own; 0.92 (near 0.94 and 1.0) takes the larger step.
    for (const Case& c :
         {Case{0.94f, 1.0f}, Case{1.0f, 0.6f}, Case{0.6f, 0.78f}, Case{0.78f, 0.94f},
          Case{0.92f, 0.6f}, Case{0.4f, 1.0f}, Case{0.85f, 0.94f}}) {
        EXPECT_FLOAT_EQ(nextOverlayOpacity(c.value), c.next) << "opacity " << c.value;
    }
    struct IntCase {
        int32_t value;
        int32_t next;
    };
    for (const IntCase& c : {IntCase{7, 10}, IntCase{25, 0}, IntCase{0, 5}, IntCase{4, 5},
                             IntCase{-3, 5}, IntCase{19, 20}, IntCase{20, 0}}) {
        EXPECT_EQ(nextMinimapBlips(c.value), c.next) << "blips " << c.value;
    }
}

TEST_F(Commands, EverySettingCommandChangesItsValueAndSavesTheFile) {
    struct Case {
        int32_t id;
        std::function<bool(const Settings&)> changed;  // checked in memory and on disk
        const char16_t* toast;                         // nullptr: none
    };
    const Case cases[] = {
        {10, [](const Settings& s) { return s.source == DataSource::Gamersky; },
         u"Data Source: Gamersky (ZH)"},
        {11, [](const Settings& s) { return s.source == DataSource::MapGenie; },
         u"Data Source: MapGenie (EN)"},
        {12, [](const Settings& s) { return s.source == DataSource::Both; },
         u"Data Source: Gamersky + MapGenie (Merged)"},
        {16, [](const Settings& s) { return s.hide_collected; }, u"Hiding collected markers"},
        {42, [](const Settings& s) { return s.hide_collected; }, u"Hiding collected markers"},
        {40, [](const Settings& s) { return !s.overlay_enabled; }, u"Native Map Overlay: HIDDEN"},
        {41, [](const Settings& s) { return !s.show_detail_on_hover; }, nullptr},
        {43, [](const Settings& s) { return s.show_map_banner; }, nullptr},
        {44, [](const Settings& s) { return s.show_nearby_hud; }, u"Nearby Collectibles HUD: ON"},
        {45, [](const Settings& s) { return s.icon_scale == 1.25f; }, nullptr},
        {46, [](const Settings& s) { return s.overlay_opacity == 1.0f; }, nullptr},
        {47, [](const Settings& s) { return s.sync_delay_ms == 35; },
         u"Motion sync delay: 35 ms (pins ahead: ], behind: [)"},
        {48, [](const Settings& s) { return s.sync_delay_ms == 45; },
         u"Motion sync delay: 45 ms (pins ahead: ], behind: [)"},
        {49, [](const Settings& s) { return s.offset_wx == -10; }, nullptr},
        {50, [](const Settings& s) { return s.offset_wx == 10; }, nullptr},
        {51, [](const Settings& s) { return s.offset_wy == -10; }, nullptr},
        {52, [](const Settings& s) { return s.offset_wy == 10; }, nullptr},
        {53, [](const Settings& s) { return s.offset_wx == 0 && s.sync_delay_ms == 40; },
         u"Reset world offset (0, 0) & sync delay (40ms)"},
        {55, [](const Settings& s) { return s.show_tracker; }, nullptr},
        {56, [](const Settings& s) { return s.tracker_corner == 1; }, nullptr},
        {57, [](const Settings& s) { return s.game_sync; }, nullptr},
        {58, [](const Settings& s) { return s.minimap_blips == 5; }, nullptr},
        {59, [](const Settings& s) { return s.cluster_pins; }, nullptr},
        {61, [](const Settings& s) { return s.route_stops == 7; }, nullptr},
        {62, [](const Settings& s) { return s.route_stops == 9; }, nullptr},
        {63, [](const Settings& s) { return s.show_places; }, nullptr},
        {64, [](const Settings& s) { return s.tracker_by == kTrackerByPlace; }, nullptr},
        {65, [](const Settings& s) { return s.marker_notes; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::filesystem::remove(state->settingsPath);
        Settings& s = state->settings;
        s.source = DataSource::Gamersky;
        if (c.id == 10) {
            s.source = DataSource::MapGenie;
        }
        s.hide_collected = s.show_map_banner = s.show_nearby_hud = s.show_tracker = false;
        s.game_sync = false;
        s.overlay_enabled = s.show_detail_on_hover = true;
        s.icon_scale = 1.0f;
        s.overlay_opacity = 0.94f;
        s.sync_delay_ms = c.id == 53 ? 70 : 40;
        s.offset_wx = s.offset_wy = c.id == 53 ? 30 : 0;
        s.tracker_corner = 0;
        s.tracker_x = s.tracker_y = -1.0f;
        s.minimap_blips = 0;
        s.cluster_pins = false;
        s.route_stops = 8;
        s.show_places = s.marker_notes = false;
        s.tracker_by = kTrackerByGroup;
        state->toastText.clear();
        run(c.id);
        EXPECT_TRUE(c.changed(s)) << "in memory";
        EXPECT_TRUE(c.changed(saved())) << "on disk";
        EXPECT_EQ(state->toastText, c.toast ? std::u16string(c.toast) : std::u16string());
    }
    EXPECT_TRUE(bridge.syncEnabled);  // 57 told the script thread
}

TEST_F(Commands, IdsOutsideTheTableDoNothing) {
    state->menuOpen = true;
    state->pinned = pin(10, 10);
    const std::string before = state->settings.serialize();
    for (int32_t id :
         {-1, 0, 6, 7, 8, 9, 17, 18, 19, 27, 28, 29, 34, 35, 36, 37, 38, 39, 67, 68, 1000}) {
        run(id);
    }
    EXPECT_EQ(state->settings.serialize(), before);
    EXPECT_FALSE(std::filesystem::exists(state->settingsPath));
    EXPECT_TRUE(state->toastText.empty());
    EXPECT_TRUE(menuCalls.empty());
    EXPECT_EQ(state->menuTab, MenuTab::Filters);
    EXPECT_TRUE(state->markers.progress.collected.empty());
    EXPECT_EQ(state->pinned.index, 0);
    EXPECT_FALSE(bridge.takeTeleport().has_value());
}

TEST_F(Commands, OffsetsStopAt500Metres) {
    state->settings.offset_wx = 495;
    run(CommandId::OffsetXUp);
    EXPECT_EQ(state->settings.offset_wx, 500);
    run(CommandId::OffsetXUp);
    EXPECT_EQ(state->settings.offset_wx, 500);
    state->settings.offset_wy = -495;
    run(CommandId::OffsetYDown);
    run(CommandId::OffsetYDown);
    EXPECT_EQ(saved().offset_wy, -500);
}

TEST_F(Commands, SyncDelayStepsStopAt150AndTheToastShowsTheValue) {
    state->menuOpen = true;
    state->settings.sync_delay_ms = 140;
    for (int i = 0; i < 10; ++i) {
        input.keyDown(*state, bridge, player, kKeyCloseBracket);
    }
    EXPECT_EQ(state->settings.sync_delay_ms, 150);
    EXPECT_EQ(saved().sync_delay_ms, 150);
    EXPECT_EQ(state->toastText, u"Motion sync delay: 150 ms (pins ahead: ], behind: [)");
    adjustSyncDelay(*state, -100);
    EXPECT_EQ(state->settings.sync_delay_ms, -50);
    // No steps: nothing, not even a save.
    std::filesystem::remove(state->settingsPath);
    state->toastText.clear();
    adjustSyncDelay(*state, 0);
    EXPECT_FALSE(std::filesystem::exists(state->settingsPath));
    EXPECT_TRUE(state->toastText.empty());
}

TEST_F(Commands, CalibrateAlignsTheSelectedMarkerToThePlayer) {
    state->pinned = test::addMarker(*state, kSourceMapGenie, 90, 900);
    player.valid = false;
    run(CommandId::Calibrate);
    EXPECT_EQ(state->toastText, u"Enter gameplay and select a marker first");
    EXPECT_EQ(state->settings.offset_wx, 0);
    player = PlayerState{true, 100, 200};
    run(CommandId::Calibrate);
    EXPECT_EQ(state->settings.offset_wx, 10);
    EXPECT_EQ(state->settings.offset_wy, -500);
    EXPECT_EQ(saved().offset_wy, -500);
    EXPECT_EQ(state->toastText, u"⊕ Offset aligned to current player position & saved");
    // No marker selected: the explanation again.
    state->pinned = MarkerRef{0, -1};
    state->hovered = MarkerRef{0, -1};
    state->toastText.clear();
    run(CommandId::Calibrate);
    EXPECT_EQ(state->toastText, u"Enter gameplay and select a marker first");
}

TEST_F(Commands, TrackerPositionRowFirstReturnsACustomPositionToItsCorner) {
    Settings& s = state->settings;
    s.tracker_corner = 1;
    s.tracker_x = 50;
    s.tracker_y = 60;
    run(CommandId::TrackerPosition);
    EXPECT_EQ(s.tracker_corner, 1);
    EXPECT_FLOAT_EQ(s.tracker_x, -1);
    EXPECT_FLOAT_EQ(s.tracker_y, -1);
    run(CommandId::TrackerPosition);
    EXPECT_EQ(s.tracker_corner, 2);
    s.tracker_corner = 3;
    run(CommandId::TrackerPosition);
    EXPECT_EQ(s.tracker_corner, 0);
    s.tracker_corner = 9;  // hand-edited: counts as bottom-right
    run(CommandId::TrackerPosition);
    EXPECT_EQ(saved().tracker_corner, 0);
}

TEST_F(Commands, CollectTogglesTheSelectedMarkerAndWritesProgress) {
    const MarkerRef hovered = pin(10, 10);
    state->hovered = hovered;
    state->settings.show_detail_on_hover = false;
    run(CommandId::ToggleCollected);  // hover does not select
    EXPECT_TRUE(state->markers.progress.collected.empty());
    state->settings.show_detail_on_hover = true;
    run(CommandId::ToggleCollected);
    EXPECT_EQ(state->toastText, u"✓ Collected: Vault");
    EXPECT_DOUBLE_EQ(state->toastTimeLeft, 2.2);
    EXPECT_NE(readFile(state->markers.progress.path).find("mg:1"), std::string::npos);
    run(CommandId::ToggleCollected);
    EXPECT_EQ(state->toastText, u"Unmarked: Vault");
    EXPECT_EQ(readFile(state->markers.progress.path).find("mg:1"), std::string::npos);
    // A pinned marker wins over the hovered one; one that no longer resolves changes nothing.
    state->pinned = MarkerRef{kSourceMapGenie, 7};
    run(CommandId::ToggleCollected);
    EXPECT_EQ(state->toastText, u"Unmarked: ");
    EXPECT_TRUE(state->markers.progress.collected.empty());
}

TEST_F(Commands, TeleportHandsOverTheTargetWithOffsetsAndClosesTheMenu) {
    state->pinned = test::addMarker(*state, kSourceGamersky, 100, -200, 0, u"Old Mill");
    state->settings.offset_wx = 5;
    state->settings.offset_wy = -7;
    state->menuOpen = true;
    run(CommandId::Teleport);
    const auto request = bridge.takeTeleport();
    ASSERT_TRUE(request.has_value());
    EXPECT_DOUBLE_EQ(request->x, 105);
    EXPECT_DOUBLE_EQ(request->y, -207);
    EXPECT_EQ(request->title, "Old Mill");
    EXPECT_EQ(request->notReadyText, "KarvonaNativeMap: Cannot teleport (player ped not ready)");
    EXPECT_EQ(request->doneText, "Teleported to %s (%.0f, %.0f, Z=%.1f)");
    EXPECT_EQ(state->toastText, u"⚡ Teleporting to: Old Mill");
    EXPECT_EQ(menuCalls, std::vector<bool>{false});
    // Nothing to teleport to: nothing happens.
    state->pinned = MarkerRef{kSourceGamersky, 9};
    state->hovered = MarkerRef{0, -1};
    state->menuOpen = true;
    run(CommandId::Teleport);
    EXPECT_FALSE(bridge.takeTeleport().has_value());
    EXPECT_EQ(menuCalls.size(), 1u);
}

TEST_F(Commands, PresetsAndTheCardsCloseButton) {
    MarkerDatabase& gamersky = state->markers.databaseOf(kSourceGamersky);
    MarkerDatabase& mapgenie = state->markers.databaseOf(kSourceMapGenie);
    run(CommandId::NonePreset);
    EXPECT_FALSE(gamersky.categories[0].visible || mapgenie.categories[0].visible);
    EXPECT_EQ(state->toastText, u"All markers hidden");
    run(CommandId::AllPreset);
    EXPECT_TRUE(gamersky.categories[1].visible && mapgenie.categories[1].visible);
    EXPECT_FALSE(std::filesystem::exists(state->settingsPath));  // visibility is not saved
    state->pinned = pin(1, 1);
    run(CommandId::CloseCard);
    EXPECT_EQ(state->pinned, (MarkerRef{0, -1}));
}

TEST_F(Commands, RowsFoldGroupsToggleCategoriesPinResultsAndRunSettings) {
    MarkerDatabase& db = state->markers.databaseOf(kSourceMapGenie);
    db.groups.resize(1);
    db.groups[0].categoryIndices = {0, 1};
    const MarkerRef result = test::addMarker(*state, kSourceMapGenie, 5, 5, 1, u"Tower");
    auto row = [](RowKind kind) {
        MenuRow r;
        r.kind = kind;
        r.source = kSourceMapGenie;
        r.groupIndex = 0;
        r.categoryIndex = 1;
        return r;
    };
    state->menuRows = {row(RowKind::GroupRow), row(RowKind::CategoryRow), row(RowKind::ResultRow),
                       row(RowKind::SettingRow)};
    state->menuRows[2].marker = result;
    state->menuRows[3].settingId = CommandId::MapBanner;
    state->settings.show_map_banner = false;

    input.activateRow(*state, bridge, player, 0, false);
    EXPECT_TRUE(db.groups[0].expanded);
    input.activateRow(*state, bridge, player, 0, true);  // category 0 is visible: hide all
    EXPECT_FALSE(db.categories[0].visible || db.categories[1].visible);
    EXPECT_TRUE(db.groups[0].expanded);
    input.activateRow(*state, bridge, player, 1, false);
    EXPECT_TRUE(db.categories[1].visible);
    db.categories[1].visible = false;
    state->cardScroll = 40;
    input.activateRow(*state, bridge, player, 2, false);
    EXPECT_EQ(state->pinned, result);
    EXPECT_TRUE(db.categories[1].visible);  // shown so the pin can be seen
    EXPECT_FLOAT_EQ(state->cardScroll, 0);
    EXPECT_EQ(state->toastText, u"Pinned: Tower (view details on right or press G to teleport)");
    input.activateRow(*state, bridge, player, 3, false);
    EXPECT_TRUE(saved().show_map_banner);
    // Rows that are not there do nothing.
    input.activateRow(*state, bridge, player, 4, false);
    input.activateRow(*state, bridge, player, -1, false);
    EXPECT_TRUE(state->settings.show_map_banner);
}

TEST_F(Commands, TheLanguageSwitchReloadsTextsAndToastsInTheNewLanguage) {
    const std::filesystem::path lang = folder / "data" / "lang";
    std::filesystem::create_directories(lang);
    const std::filesystem::path assets =
        std::filesystem::path(KMAP_SOURCE_DIR) / "assets" / "KarvonaMap" / "data" / "lang";
    std::filesystem::copy_file(assets / "fr.txt", lang / "fr.txt");
    std::filesystem::copy_file(assets / "zh.txt", lang / "zh.txt");
    state->settings.ui_language = "en";
    run(CommandId::LanguageRow);
    EXPECT_EQ(state->settings.ui_language, "fr");
    EXPECT_EQ(saved().ui_language, "fr");
    EXPECT_TRUE(state->searchDirty);
    EXPECT_EQ(state->toastText, state->strings.translate("language.toast"));
    EXPECT_NE(state->toastText, u"UI Language: English");
    const std::u16string french = state->toastText;
    run(CommandId::LanguageButton);
    EXPECT_EQ(state->settings.ui_language, "zh");
    EXPECT_EQ(state->toastText, state->strings.translate("language.toast"));
    EXPECT_NE(state->toastText, french);
}

TEST_F(Commands, AFailedSettingsWriteKeepsTheChangeInMemory) {
    // The settings file's folder cannot be made: a file stands where it should be.
    std::ofstream(folder / "blocker") << "x";
    state->settingsPath = folder / "blocker" / "KarvonaNativeMap.ini";
    EXPECT_FALSE(saveSettings(*state));
    run(CommandId::NearbyHud);
    EXPECT_TRUE(state->settings.show_nearby_hud);
    EXPECT_EQ(state->toastText, u"Nearby Collectibles HUD: ON");
    EXPECT_FALSE(std::filesystem::exists(state->settingsPath));
}

// A collect from the card or its hotkey, and a settings change, whose file is read-only: the
// change stays, the player is told once with the file and the reason, and the file is written
// as soon as it can be.
TEST_F(Commands, AChangeWhoseFileIsReadOnlyIsToldOnceAndSavedOnceWritable) {
    struct Case {
        const char* name;
        std::function<std::filesystem::path()> file;
        std::function<void()> change;
        std::function<bool()> onDisk;
    };
    const Case cases[] = {
        {"progress.json", [this] { return state->markers.progress.path; },
         [this] {
             state->pinned = pin(10, 10);
             run(CommandId::ToggleCollected);
         },
         [this] {
             return readFile(state->markers.progress.path).find("mg:") != std::string::npos;
         }},
        {"KarvonaNativeMap.ini", [this] { return state->settingsPath; },
         [this] { run(CommandId::NearbyHud); }, [this] { return saved().show_nearby_hud; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double now = 50.0;
        for (PendingSave* save : playerSaves(*state)) {
            save->clock = [&now] { return now; };
        }
        const std::filesystem::path file = c.file();
        std::ofstream(file) << "{}";
        std::filesystem::permissions(file, std::filesystem::perms::owner_read,
                                     std::filesystem::perm_options::replace);
        test::LogCapture log;
        c.change();
        tellAndRetrySaves(*state);
        EXPECT_EQ(state->toastText, toWide(std::string(c.name) + " not saved: read-only"));
        const std::string told = "KarvonaNativeMap: " + std::string(c.name) +
                                 " not saved (read-only). The change is kept and saved as soon "
                                 "as the file can be written.";
        EXPECT_EQ(log.countContaining(told), 1u);
        now += 5.0;
        tellAndRetrySaves(*state);
        EXPECT_EQ(log.countContaining(told), 1u);
        EXPECT_FALSE(c.onDisk());

        std::filesystem::permissions(file, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        now += 30.0;
        tellAndRetrySaves(*state);
        EXPECT_TRUE(c.onDisk());
        EXPECT_EQ(state->toastText, toWide(std::string(c.name) + " saved again"));
        EXPECT_EQ(log.countContaining(std::string(c.name) + " saved again"), 1u);
    }
}

// A save still owed when the overlay stops gets a last try, whatever its pause.
TEST_F(Commands, AnOwedSaveGetsALastTryWhenTheOverlayStops) {
    std::ofstream(state->settingsPath) << "menu_key=N\n";
    std::filesystem::permissions(state->settingsPath, std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    run(CommandId::NearbyHud);
    EXPECT_TRUE(state->settingsSave.owed());
    std::filesystem::permissions(state->settingsPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    lastTryOfOwedSaves(*state);
    EXPECT_FALSE(state->settingsSave.owed());
    EXPECT_TRUE(saved().show_nearby_hud);
}

}  // namespace
}  // namespace kmap
