// The overlay object's life: start, the thread's start-up and frame loop, and the ways it ends.
// On Windows the test process shows a game window of its own; the native build runs the
// headless shell.

#include "overlay/overlay_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/game_bridge.h"
#include "log_capture.h"
#include "overlay/window_placement.h"
#include "scratch_folder.h"
#include "test_game_window.h"

namespace kmap {
namespace {

// The log of the running test (the fixture's capture).
test::LogCapture* capture = nullptr;

bool waitForLine(const std::string& text, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        if (capture->contains(text)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

bool gameWindowInThisProcess() {
    std::vector<TopLevelWindow> windows;
    shell::listTopLevelWindows(windows);
    return chooseGameWindow(windows, shell::currentProcessId(), nullptr) != nullptr;
}

// The overlay's own window, found the way the game window search lists windows (null headless).
WindowHandle overlayWindowInThisProcess() {
    std::vector<TopLevelWindow> windows;
    shell::listTopLevelWindows(windows);
    for (const TopLevelWindow& window : windows) {
        if (window.processId == shell::currentProcessId() &&
            window.className == u"KarvonaNativeMapOverlayWndClass") {
            return window.handle;
        }
    }
    return nullptr;
}

class OverlayLife : public ::testing::Test {
protected:
    void SetUp() override {
        capture = &log;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = test::freshScratchFolder(std::string("overlay-") + info->name());
        gameWindow.create(1280, 720);
    }
    void TearDown() override {
        gameWindow.destroy();
        capture = nullptr;
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    test::LogCapture log;
    std::filesystem::path folder;
    GameBridge bridge;
    test::TestGameWindow gameWindow;
};

TEST_F(OverlayLife, StartsOnceReportsReadyAndStopsByJoin) {
    if (!gameWindowInThisProcess()) {
        GTEST_SKIP() << "no game window in this process";
    }
    auto overlay = std::make_unique<OverlayWindow>();
    bridge.syncEnabled = false;
    overlay->start(nullptr, folder, &bridge);
    overlay->start(nullptr, folder / "elsewhere", &bridge);  // ignored
    ASSERT_TRUE(waitForLine("KarvonaNativeMap overlay ready (", 10000));
    // Over a real game window the device takes the client size; headless, the screen's.
    EXPECT_TRUE(waitForLine("ready (1280x720, DPI=96, waitable=", 0) ||
                waitForLine("ready (1920x1080, DPI=96, waitable=0, syncDelay=40ms, "
                            "presentation=headless)",
                            0));
    EXPECT_TRUE(waitForLine("syncDelay=40ms, presentation=", 0));
    EXPECT_TRUE(waitForLine("). Menu=N, Toggle=O", 0));
    EXPECT_TRUE(waitForLine("Game sync: 0 known items, 0 learnt by position, enabled", 0));
    EXPECT_TRUE(bridge.syncEnabled.load());
    EXPECT_FALSE(overlay->threadHasExited());
    EXPECT_TRUE(std::filesystem::exists(folder / "KarvonaNativeMap.ini"));
    overlay->stop(false);
    EXPECT_TRUE(overlay->threadHasExited());
    overlay->stop(false);  // not running: nothing
    EXPECT_FALSE(bridge.mapOpen.load());
}

TEST_F(OverlayLife, QuitFlagEndsTheLoopAndClearsTheInteractiveFlag) {
    if (!gameWindowInThisProcess()) {
        GTEST_SKIP() << "no game window in this process";
    }
    OverlayWindow overlay;
    overlay.start(nullptr, folder, &bridge);
    ASSERT_TRUE(waitForLine("KarvonaNativeMap overlay ready (", 10000));
    bridge.quit = true;
    for (int i = 0; i < 2000 && !overlay.threadHasExited(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(overlay.threadHasExited());
    EXPECT_FALSE(bridge.overlayInteractive.load());
    overlay.stop(false);
}

// A WM_CLOSE reaching the window ends the thread from inside and clears the running flag there;
// the unload's stop and the destruction that follow must still let the thread object go.
TEST_F(OverlayLife, AThreadEndedByItsWindowClosingIsStillLetGo) {
    if (!gameWindowInThisProcess()) {
        GTEST_SKIP() << "no game window in this process";
    }
    for (const bool unload : {true, false}) {
        SCOPED_TRACE(unload ? "stop(true)" : "stop(false)");
        log.clear();
        auto overlay = std::make_unique<OverlayWindow>();
        overlay->start(nullptr, folder, &bridge);
        ASSERT_TRUE(waitForLine("KarvonaNativeMap overlay ready (", 10000));
        // On Windows the real message reaches the window procedure; the headless shell has no
        // window, so the test does what that procedure does with it.
        const WindowHandle window = overlayWindowInThisProcess();
        if (window != nullptr) {
            shell::postClose(window);
        } else {
            overlay->windowClosing();
        }
        for (int i = 0; i < 2000 && !overlay->threadHasExited(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(overlay->threadHasExited());
        overlay->stop(unload);
        overlay.reset();  // a thread object still joinable here would end the process
    }
}

// The log sink throwing while the thread loads its data stands for any error inside the
// thread's work: the thread ends with one log line instead of taking the game with it.
TEST_F(OverlayLife, AnErrorInsideTheThreadEndsItAndLeavesThePluginInert) {
    log.onLine = [](const char* line) {
        if (std::string(line).find("Game sync: ") != std::string::npos) {
            throw std::runtime_error("no room left");
        }
    };
    OverlayWindow overlay;
    overlay.start(nullptr, folder, &bridge);
    EXPECT_TRUE(waitForLine("Stopped by an error in the overlay thread: no room left.", 10000));
    for (int i = 0; i < 2000 && !overlay.threadHasExited(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(overlay.threadHasExited());
    EXPECT_TRUE(gameBridge().quit.load());
    EXPECT_FALSE(waitForLine("overlay ready", 0));
    overlay.stop(false);
    gameBridge().quit = false;
}

// The unload's stop: the thread, still loading or waiting for the game window, sees running
// cleared and has ended when the stop returns true, well within the bound.
TEST_F(OverlayLife, TheUnloadsStopEndsTheThreadWithinItsBound) {
    OverlayWindow overlay;
    overlay.start(nullptr, folder, nullptr);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(overlay.stop(true));
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_LT(waited, std::chrono::milliseconds(OverlayWindow::kUnloadWaitMs + 2000));
    EXPECT_TRUE(overlay.threadHasExited());
    EXPECT_TRUE(overlay.stop(true));  // no thread: nothing to wait for
}

}  // namespace
}  // namespace kmap
