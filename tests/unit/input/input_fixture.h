#pragma once
// The input code's world in a test: the drawing tests' small state (1 m = 1 DIP on an open
// map) with its files in a folder of its own, a bridge, and system services the test sets by
// hand (keys held, mouse position, foreground, clipboard).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../ui/ui_fixture.h"
#include "input/overlay_input.h"

namespace kmap::test {

struct FakeServices final : InputServices {
    std::set<uint32_t> held;
    bool control = false;
    bool mouseKnown = true;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t clientLeft = 0;  // screen position of the game window's client area
    int32_t clientTop = 0;
    bool foreground = true;
    bool clipboardOpens = true;
    std::u16string clipboard;

    bool keyDown(uint32_t virtualKey) override { return held.count(virtualKey) != 0; }
    bool controlHeld() override { return control; }
    bool cursorPosition(int32_t& x, int32_t& y) override {
        x = mouseX;
        y = mouseY;
        return mouseKnown;
    }
    bool screenToClient(void*, int32_t& x, int32_t& y) override {
        x -= clientLeft;
        y -= clientTop;
        return true;
    }
    bool foregroundInProcess() override { return foreground; }
    bool clipboardText(std::u16string& text) override {
        text = clipboardOpens ? clipboard : u"";
        return clipboardOpens;
    }
};

struct InputTest : ::testing::Test {
    InputTest() {
        state = makeState();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() / "kmap-tests" / "input" /
                 (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        state->dataFolder = folder;
        state->settingsPath = folder / "KarvonaNativeMap.ini";
        state->markers.progress.path = folder / "progress.json";
        state->strings.load(folder / "data" / "lang", "en");
        state->settings.overlay_enabled = true;
        state->settings.show_detail_on_hover = true;
        state->settings.menuKeyCode = 'N';
        state->settings.overlayToggleKeyCode = 'O';
        state->settings.quickCollectKeyCode = 'C';
        state->settings.quickTeleportKeyCode = 'G';
        state->settings.sync_delay_ms = 40;
        input.services = &services;
        input.interactiveCallback = [this](bool open) {
            menuCalls.push_back(open);
            state->menuOpen = open;
        };
    }

    // One frame of the input step, with the game window present.
    void frame(double dt = 0.02) { input.frame(*state, bridge, player, &services, 96.0f, dt); }

    // A pin drawn at (x, y) in the last frame.
    MarkerRef pin(float x, float y, int32_t source = kSourceMapGenie) {
        const MarkerRef ref = addMarker(*state, source, x, y);
        state->pinHits.push_back(PinHit{static_cast<uint32_t>(source), ref.index, x, y, false});
        return ref;
    }

    std::string settingsFile() const { return readFile(state->settingsPath); }
    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::unique_ptr<OverlayState> state;
    std::filesystem::path folder;
    GameBridge bridge;
    PlayerState player;
    FakeServices services;
    OverlayInput input;
    std::vector<bool> menuCalls;
};

}  // namespace kmap::test
