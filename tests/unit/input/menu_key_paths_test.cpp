// A key pressed inside the open menu reaches the overlay on every path at once: the overlay
// window's key message (and its character), the host's keyboard callback (before, with or after
// the message) and polling of the physical key. Whatever the order and the frame time, the key
// acts once.

#include <gtest/gtest.h>

#include "core/keyboard.h"
#include "input_fixture.h"

namespace kmap {
namespace {

using test::InputTest;

constexpr uint32_t kKeyRoute = 'R';

enum class CallbackAt { Never, BeforeMessage, WithMessage, FrameAfter };

struct MenuKeyPaths : InputTest {
    MenuKeyPaths() {
        state->settings.routeKeyCode = kKeyRoute;
        KeyBindings& keys = keyBindings();
        keys.menuKey = 'N';
        keys.overlayToggleKey = 'O';
        keys.quickCollectKey = 'C';
        keys.quickTeleportKey = 'G';
        keys.routeKey = kKeyRoute;
        input.interactiveCallback = [this](bool open) {
            menuCalls.push_back(open);
            state->menuOpen = open;
            game().overlayInteractive = open;
        };
    }
    ~MenuKeyPaths() override {
        keyBindings().routeKey = 0;
        drainFlags();
        game().overlayInteractive = false;
        game().mapOpen = false;
    }

    // The keyboard callback raises its flags in the process's own bridge.
    static GameBridge& game() { return gameBridge(); }
    static void drainFlags() {
        GameBridge& b = game();
        b.menuKeyPressed = b.toggleKeyPressed = b.collectKeyPressed = false;
        b.teleportKeyPressed = b.tabPressed = b.routeKeyPressed = false;
        b.syncDelaySteps = 0;
        b.takeTeleport();
    }

    void gameFrame(double dt) {
        game().mapOpen = state->mapView.open;
        input.frame(*state, game(), player, &services, 96.0f, dt);
        teleports += game().takeTeleport().has_value() ? 1 : 0;
    }
    void hostCallback(uint32_t key) { keyboardCallback(key, 1, 0, 0, 0, 0, 0); }
    void windowMessage(WindowEventKind kind, uint32_t key, char16_t unit) {
        WindowEvent event;
        event.kind = kind;
        event.virtualKey = key;
        event.codeUnit = unit;
        input.handleEvent(*state, &game(), event, 96.0f);
        teleports += game().takeTeleport().has_value() ? 1 : 0;
    }

    // One press of `key` inside the open menu, as the system delivers it, then its release.
    // `stateLags`: the key state polling reads shows the key down only a frame after its
    // message (seen under Wine).
    void press(uint32_t key, char16_t character, CallbackAt callback, double dt, bool stateLags) {
        if (callback == CallbackAt::BeforeMessage) {
            hostCallback(key);
            gameFrame(dt);
        }
        if (!stateLags) {
            services.held.insert(key);
        }
        windowMessage(WindowEventKind::KeyDown, key, 0);
        windowMessage(WindowEventKind::Char, 0, character);
        if (callback == CallbackAt::WithMessage) {
            hostCallback(key);
        }
        gameFrame(dt);
        services.held.insert(key);
        if (callback == CallbackAt::FrameAfter) {
            hostCallback(key);
        }
        gameFrame(dt);
        services.held.erase(key);
        gameFrame(dt);
        gameFrame(dt);
    }

    int teleports = 0;
};

TEST_F(MenuKeyPaths, EveryMenuKeyActsOnceOnEveryPathAndFrameTime) {
    struct Key {
        const char* name;
        uint32_t code;
        char16_t character;  // what the message translation makes of it
        bool control;
    };
    const Key keys[] = {
        {"Escape", kKeyEscape, 27, false},
        {"menu key", 'N', u'n', false},
        {"toggle key", 'O', u'o', false},
        {"route key", kKeyRoute, u'r', false},
        {"Tab", kKeyTab, u'\t', false},
        {"/", kKeySlash, u'/', false},
        {"Ctrl+F", 'F', 6, true},
        {"C", 'C', u'c', false},
        {"G", 'G', u'g', false},
        {"H", 'H', u'h', false},
        {"[", kKeyOpenBracket, u'[', false},
        {"]", kKeyCloseBracket, u']', false},
    };
    for (const double dt : {0.016, 0.5}) {
        for (const Key& key : keys) {
            for (const CallbackAt callback : {CallbackAt::Never, CallbackAt::BeforeMessage,
                                              CallbackAt::WithMessage, CallbackAt::FrameAfter}) {
                for (const bool stateLags : {false, true}) {
                    SCOPED_TRACE(testing::Message() << key.name << ", frames of " << dt
                                                    << " s, callback " << static_cast<int>(callback)
                                                    << (stateLags ? ", key state late" : ""));
                    state = test::makeState();
                    state->dataFolder = folder;
                    state->settingsPath = folder / "KarvonaNativeMap.ini";
                    state->markers.progress.path = folder / "progress.json";
                    state->strings.load(folder / "data" / "lang", "en");
                    state->settings.overlay_enabled = true;
                    state->settings.menuKeyCode = 'N';
                    state->settings.overlayToggleKeyCode = 'O';
                    state->settings.quickCollectKeyCode = 'C';
                    state->settings.quickTeleportKeyCode = 'G';
                    state->settings.routeKeyCode = kKeyRoute;
                    state->settings.sync_delay_ms = 40;
                    state->settings.source = DataSource::MapGenie;
                    state->mapView.open = true;
                    state->pinned = pin(400, 300);
                    input = OverlayInput{};
                    input.services = &services;
                    input.interactiveCallback = [this](bool open) {
                        menuCalls.push_back(open);
                        state->menuOpen = open;
                        game().overlayInteractive = open;
                    };
                    services.held.clear();
                    services.control = key.control;
                    drainFlags();
                    menuCalls.clear();
                    teleports = 0;
                    input.setMenuOpen(true);
                    menuCalls.clear();
                    gameFrame(dt);

                    press(key.code, key.character, callback, dt, stateLags);

                    const bool closes =
                        key.code == kKeyEscape || key.code == 'N' || key.code == 'G';
                    EXPECT_EQ(menuCalls, closes ? std::vector<bool>{false} : std::vector<bool>{});
                    EXPECT_EQ(state->menuOpen, !closes);
                    EXPECT_EQ(state->settings.overlay_enabled, key.code != 'O');
                    EXPECT_EQ(state->route.active, key.code == kKeyRoute);
                    EXPECT_EQ(state->settings.source,
                              key.code == kKeyTab ? DataSource::Both : DataSource::MapGenie);
                    const bool searches = key.code == kKeySlash || key.code == 'F';
                    EXPECT_EQ(state->menuTab, searches ? MenuTab::Search : MenuTab::Filters);
                    EXPECT_EQ(state->searchActive, searches);
                    EXPECT_EQ(state->searchText, u"");
                    EXPECT_EQ(state->markers.progress.collected.size(), key.code == 'C' ? 1u : 0u);
                    EXPECT_EQ(teleports, key.code == 'G' ? 1 : 0);
                    EXPECT_EQ(state->settings.hide_collected, key.code == 'H');
                    EXPECT_EQ(state->settings.sync_delay_ms, key.code == kKeyOpenBracket    ? 35
                                                             : key.code == kKeyCloseBracket ? 45
                                                                                            : 40);
                }
            }
        }
    }
}

TEST_F(MenuKeyPaths, LettersTypedIntoTheSearchBoxAreTextNotKeys) {
    state->mapView.open = true;
    input.setMenuOpen(true);
    input.keyDown(*state, game(), player, kKeySlash);
    for (const double dt : {0.016, 0.5}) {
        state->searchText.clear();
        // "no": the menu key and the toggle key, each also told to the host's callback.
        for (const auto& [key, unit] : {std::pair<uint32_t, char16_t>{'N', u'n'}, {'O', u'o'}}) {
            services.held.insert(key);
            windowMessage(WindowEventKind::KeyDown, key, 0);
            windowMessage(WindowEventKind::Char, 0, unit);
            hostCallback(key);
            gameFrame(dt);
            gameFrame(dt);
            services.held.erase(key);
            gameFrame(dt);
        }
        EXPECT_EQ(state->searchText, u"no");
    }
    EXPECT_EQ(menuCalls, std::vector<bool>{true});
    EXPECT_TRUE(state->settings.overlay_enabled);
}

TEST_F(MenuKeyPaths, EnterRightAfterTypingPinsTheFirstResult) {
    const MarkerRef first = pin(100, 100);
    Marker& marker =
        state->markers.databaseOf(kSourceMapGenie).markers[static_cast<size_t>(first.index)];
    marker.title = "Pinecrest Lookout";
    marker.titleLower = "pinecrest lookout";
    state->settings.source = DataSource::MapGenie;
    state->mapView.open = true;
    input.setMenuOpen(true);
    // One batch of messages: the search box opens, the text is typed, Enter; no frame between.
    windowMessage(WindowEventKind::KeyDown, kKeySlash, 0);
    windowMessage(WindowEventKind::Char, 0, u'/');
    for (const char16_t unit : std::u16string(u"pinecrest")) {
        windowMessage(WindowEventKind::KeyDown, 0xE7, 0);
        windowMessage(WindowEventKind::Char, 0, unit);
    }
    windowMessage(WindowEventKind::KeyDown, kKeyEnter, 0);
    windowMessage(WindowEventKind::Char, 0, u'\r');
    EXPECT_EQ(state->searchText, u"pinecrest");
    EXPECT_EQ(state->pinned, first);
    EXPECT_FALSE(state->searchActive);
}

}  // namespace
}  // namespace kmap
