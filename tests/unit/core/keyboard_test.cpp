#include <gtest/gtest.h>

#include "core/game_bridge.h"
#include "core/keyboard.h"

namespace kmap {
namespace {

struct Flags {
    bool menu = false;
    bool toggle = false;
    bool collect = false;
    bool teleport = false;
    bool tab = false;
    int32_t steps = 0;
    bool operator==(const Flags&) const = default;
};

// Consumes every flag the way the overlay does, once per frame.
Flags takeFlags() {
    GameBridge& bridge = gameBridge();
    return Flags{
        bridge.menuKeyPressed.exchange(false),    bridge.toggleKeyPressed.exchange(false),
        bridge.collectKeyPressed.exchange(false), bridge.teleportKeyPressed.exchange(false),
        bridge.tabPressed.exchange(false),        bridge.syncDelaySteps.exchange(0)};
}

void press(uint32_t key, int32_t wasDownBefore = 0, int32_t isUpNow = 0) {
    keyboardCallback(key, 1, 0, 0, 0, wasDownBefore, isUpNow);
}

class KeyboardCallback : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        takeFlags();
        gameBridge().mapOpen = false;
        gameBridge().overlayInteractive = false;
        KeyBindings& keys = keyBindings();
        keys.menuKey = 'N';
        keys.overlayToggleKey = 'O';
        keys.quickCollectKey = 'C';
        keys.quickTeleportKey = 'G';
    }
};

struct KeyCase {
    const char* name;
    uint32_t key;
    bool mapOpen;
    bool interactive;
    int32_t wasDownBefore;
    int32_t isUpNow;
    Flags expected;
};

TEST_F(KeyboardCallback, OneEventSetsAtMostTheFlagOfItsKey) {
    const Flags none{};
    const KeyCase cases[] = {
        {"menu, map closed", 'N', false, false, 0, 0, {.menu = true}},
        {"toggle, map closed", 'O', false, false, 0, 0, {.toggle = true}},
        {"menu while interactive", 'N', true, true, 0, 0, {.menu = true}},
        {"collect, map open", 'C', true, false, 0, 0, {.collect = true}},
        {"teleport, map open", 'G', true, false, 0, 0, {.teleport = true}},
        {"tab, map open", 9, true, false, 0, 0, {.tab = true}},
        {"open bracket", 219, true, false, 0, 0, {.steps = -1}},
        {"close bracket", 221, true, false, 0, 0, {.steps = 1}},
        {"collect, map closed", 'C', false, false, 0, 0, none},
        {"teleport, map closed", 'G', false, false, 0, 0, none},
        {"tab, map closed", 9, false, false, 0, 0, none},
        {"bracket, map closed", 221, false, false, 0, 0, none},
        {"collect while interactive", 'C', true, true, 0, 0, none},
        {"bracket while interactive", 219, true, true, 0, 0, none},
        {"repeat of a held key", 'N', true, false, 1, 0, none},
        {"release", 'N', true, false, 0, 1, none},
        {"release of a held key", 'C', true, false, 1, 1, none},
        {"unbound key", 'X', true, false, 0, 0, none},
        {"key code 0", 0, true, false, 0, 0, none},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        gameBridge().mapOpen = c.mapOpen;
        gameBridge().overlayInteractive = c.interactive;
        press(c.key, c.wasDownBefore, c.isUpNow);
        EXPECT_EQ(takeFlags(), c.expected);
    }
}

TEST_F(KeyboardCallback, PressesBetweenFramesCountOnceButBracketsAddUp) {
    gameBridge().mapOpen = true;
    for (int i = 0; i < 3; ++i) {
        press('N');
        press(221);
    }
    press(219);
    EXPECT_EQ(takeFlags(), (Flags{.menu = true, .steps = 2}));
    EXPECT_EQ(takeFlags(), Flags{}) << "the next frame sees nothing new";
}

TEST_F(KeyboardCallback, BoundKeysComeFromTheBindingsAndNoneNeverMatches) {
    gameBridge().mapOpen = true;
    KeyBindings& keys = keyBindings();
    keys.menuKey = 0;
    keys.overlayToggleKey = 'C';  // tested before quick-collect
    keys.quickCollectKey = 0;
    keys.quickTeleportKey = 'T';
    press('N');
    EXPECT_EQ(takeFlags(), Flags{});
    press('C');
    EXPECT_EQ(takeFlags(), (Flags{.toggle = true}));
    press('T');
    EXPECT_EQ(takeFlags(), (Flags{.teleport = true}));
    press(0);
    EXPECT_EQ(takeFlags(), Flags{});
}

}  // namespace
}  // namespace kmap
