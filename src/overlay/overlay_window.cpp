#include "overlay/overlay_window.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/fault_barrier.h"
#include "core/game_bridge.h"
#include "core/keyboard.h"
#include "core/log.h"
#include "core/plugin.h"
#include "data/daily_backups.h"
#include "overlay/frame_steps.h"
#include "overlay/window_placement.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "ui/frame.h"
#include "ui/interface_language.h"
#include "ui/progress_transfer.h"
#include "ui/save_notices.h"
#include "ui/start_notices.h"

namespace kmap {

namespace {

OverlayWindow* theOverlayWindow = nullptr;

// The unload's stop: a thread given up keeps the instance (and the module, see core/plugin.h).
bool stopForUnload() {
    OverlayWindow* overlay = theOverlayWindow;
    if (overlay == nullptr || !overlay->stop(true)) {
        return overlay == nullptr;
    }
    theOverlayWindow = nullptr;
    delete overlay;
    return true;
}

constexpr int kGameWindowAttempts = 150;
constexpr uint32_t kGameWindowRetryMs = 100;
constexpr uint32_t kIdleFrameMs = 16;
// With the map closed and the overlay hidden only the map's opening matters: five reads a
// second see it soon enough, and each read is a dozen server calls under Wine.
constexpr double kClosedMapPollSeconds = 0.2;

// The temporary files that saves interrupted by a crash or a power cut left beside the files
// they were to replace; each is a whole copy of a file, so they would pile up for ever.
void removeStaleTemporaries(const std::filesystem::path& folder) {
    const size_t removed = platform::removeStaleTemporaries(folder) +
                           platform::removeStaleTemporaries(folder / "backups");
    if (removed > 0) {
        logMessage("Removed %u temporary file(s) left by an interrupted save",
                   static_cast<unsigned>(removed));
    }
}

}  // namespace

OverlayWindow& overlayWindow() {
    if (theOverlayWindow == nullptr) {
        theOverlayWindow = new OverlayWindow;
    }
    return *theOverlayWindow;
}

OverlayWindow::OverlayWindow() : shell(makeOverlayShell()) {}

OverlayWindow::~OverlayWindow() {
    stop(false);
    // The thread has ended: its shutdown released the stack, unless it never got there.
    if (shell != nullptr && threadExited.load()) {
        shell::releaseDevice(*shell);
    }
}

void OverlayWindow::start(void* module, const std::filesystem::path& folder,
                          GameBridge* gameBridge) {
    if (running.exchange(true)) {
        return;
    }
    moduleHandle = module;
    bridge = gameBridge;
    state.dataFolder = folder;
    state.settingsPath = folder / "KarvonaNativeMap.ini";
    removeStaleTemporaries(folder);
    // The script thread and the keyboard callback read settings without a lock: they are
    // complete before the overlay thread exists.
    state.settings.load(state.settingsPath);
    const std::filesystem::path languageFolder = folder / "data" / "lang";
    state.settings.applyLanguageDefaults(languageFolder);
    loadInterfaceLanguage(state.strings, languageFolder, state.settings.ui_language);
    KeyBindings& keys = keyBindings();
    keys.menuKey = state.settings.menuKeyCode;
    keys.overlayToggleKey = state.settings.overlayToggleKeyCode;
    keys.quickCollectKey = state.settings.quickCollectKeyCode;
    keys.quickTeleportKey = state.settings.quickTeleportKeyCode;
    keys.routeKey = state.settings.routeKeyCode;
    if (this == theOverlayWindow) {
        setOverlayStopHook(stopForUnload);
    }

    // A thread that ended on its own (its window closed) is let go before the next one starts.
    thread.join();
    threadExited = false;
    if (!thread.start(&OverlayWindow::threadBody, this)) {
        logMessage("Overlay thread could not be started");
        threadExited = true;
        running = false;
    }
}

void OverlayWindow::threadBody(void* overlay) {
    static_cast<OverlayWindow*>(overlay)->threadMain();
}

bool OverlayWindow::stop(bool detach) {
    // WM_CLOSE and WM_QUIT end the thread from inside and clear running there: the thread is
    // still to be let go then.
    if (running.exchange(false)) {
        shell::postClose(window.load());
    }
    if (detach) {
        return thread.stopForUnload(creatingDevice.load() ? kUnloadWaitCreatingMs : kUnloadWaitMs);
    }
    thread.join();
    return true;
}

void OverlayWindow::threadMain() {
    shell::enterOverlayThread();
    if (!runGuarded("the overlay thread", [this] { runThread(); })) {
        // Whatever the error left half done, the game gets its input and its screen back. The
        // error has had its log line; a second one here would change nothing.
        try {
            shutdown();
        } catch (...) {
        }
    }
    endThread();
}

void OverlayWindow::runThread() {
    input.interactiveCallback = [this](bool on) { setInteractive(on); };
    if (!loadData()) {
        return;
    }
    creatingDevice = true;
    const bool created = createWindowAndDevice();
    creatingDevice = false;
    if (!created) {
        return;
    }
    frameLoop();
    shutdown();
}

bool OverlayWindow::loadData() {
    const std::filesystem::path dataSubfolder = state.dataFolder / "data";
    state.markers.progress.backups.enabled = state.settings.progress_backups;
    state.markers.progressSlot = state.settings.progress_slot;
    state.markers.loadAll(state.dataFolder);
    if (state.markers.progress.restoredFrom) {
        state.restoredProgressDay = dateText(*state.markers.progress.restoredFrom);
    }
    state.markers.applyMarkerTexts(dataSubfolder, state.settings.ui_language);

    gameSync.start(state.dataFolder, state.settings, bridge);

    if (state.settings.cursor_probe >= 2) {
        cursorProbe.open(state.dataFolder / "cursor_probe.txt");
    }
    minimapTargets.start(dataSubfolder, state.settings, gameSync.catalog());
    if (bridge != nullptr) {
        mapCam.init(bridge->gameBase, bridge->gameBuild);
    }

    for (int attempt = 0; attempt < kGameWindowAttempts && running.load(); ++attempt) {
        gameWindow = findGameWindow();
        if (gameWindow != nullptr) {
            break;
        }
        platform::sleepMilliseconds(kGameWindowRetryMs);
    }
    return running.load();
}

bool OverlayWindow::createWindowAndDevice() {
    if (!shell::registerOverlayClass(*shell, moduleHandle)) {
        return false;
    }
    const DeviceInfo before = shell::deviceInfo(*shell);
    if (!shell::createOverlayWindow(*shell, moduleHandle, before.width, before.height, this)) {
        return false;
    }
    window = shell::overlayWindowHandle(*shell);

    int width = 1920;
    int height = 1080;
    GameWindowSample sample;
    if (gameWindow != nullptr) {
        shell::sampleGameWindow(*shell, gameWindow, sample);
        if (sample.clientKnown) {
            width = std::max(sample.clientRight - sample.clientLeft, 640);
            height = std::max(sample.clientBottom - sample.clientTop, 360);
        }
    }
    shell::setLayeredDirect2d(*shell, state.settings.layered_direct2d);
    pacer.setRefreshHz(shell::displayRefreshHz(*shell));
    if (!shell::createDevice(*shell, width, height, state.dataFolder)) {
        shell::destroyOverlayWindow(*shell);
        window = nullptr;
        return false;
    }
    state.atlasMask = shell::atlasMask(*shell);
    const DeviceInfo info = shell::deviceInfo(*shell);
    logMessage(
        "KarvonaNativeMap overlay ready (%dx%d, DPI=%.0f, waitable=%d, syncDelay=%dms, "
        "presentation=%s). Menu=%s, Toggle=%s",
        info.width, info.height, static_cast<double>(info.dpi), info.waitable ? 1 : 0,
        state.settings.sync_delay_ms, info.presentation, state.settings.menu_key.c_str(),
        state.settings.overlay_toggle_key.c_str());
    return true;
}

void OverlayWindow::frameLoop() {
    double previous = platform::steadySeconds();
    bool paced = false;
    while (running.load()) {
        if (bridge != nullptr && bridge->quit.load()) {
            break;
        }
        // The deadline counts from before the message pump: the pump is part of the frame.
        const double frameStart = platform::steadySeconds();
        if (visible) {
            shell::waitForFrame(*shell);
        }
        if (!shell::pumpMessages()) {
            running = false;
        }
        if (!running.load()) {
            break;
        }
        const double now = platform::steadySeconds();
        const double dt = std::clamp(now - previous, 0.001, 0.05);
        runFrame(now, dt);
        previous = now;
        if (visible && shell::presentationNeedsPacing(*shell)) {
            if (!paced) {
                pacer.restart(frameStart);
                paced = true;
            }
            // After a frame that showed nothing new the start of the next need not be precise
            // to the fraction of a millisecond that costs a spin.
            sleeper.sleepUntil(pacer.nextDeadline(platform::steadySeconds()),
                               shell::lastFrameChanged(*shell));
        } else {
            paced = false;
        }
    }
}

void OverlayWindow::runFrame(double nowSeconds, double dt) {
    if (visible || state.mapView.open || !(nowSeconds < nextClosedMapPoll)) {
        mapCam.update(nowSeconds, state.settings.sync_delay_ms, state.mapView);
        nextClosedMapPoll = nowSeconds + kClosedMapPollSeconds;
    }
    tellRestoredProgress(state);
    progressImportStep(state, nowSeconds);
    if (bridge != nullptr) {
        bridge->mapOpen.store(state.mapView.open);
        runGameSync(state, gameSync, *bridge);
    }
    tellAndRetrySaves(state);
    trackGameWindow();

    DeviceInfo device = shell::deviceInfo(*shell);
    const float cameraWidth = state.mapView.viewportWidth;
    const float cameraHeight = state.mapView.viewportHeight;
    projectionDetector.apply(state.mapView, device.width, device.height);
    projectionLog.note(cameraWidth, cameraHeight, state.mapView, device.width, device.height,
                       device.dpi);

    const PlayerState player = bridge != nullptr ? bridge->readPlayer() : PlayerState{};
    cursorProbe.frame(nowSeconds, state.mapView, mapCam, gameWindow);

    if (bridge != nullptr) {
        minimapTargets.frame(nowSeconds, state.markers, state.settings, state.mapView.open, player,
                             *bridge);
        input.frame(state, *bridge, player, gameWindow, shell::deviceInfo(*shell).dpi, dt);
    }

    device = shell::deviceInfo(*shell);
    if (!visible || !device.canDraw) {
        platform::sleepMilliseconds(kIdleFrameMs);
        return;
    }
    drawFrame(state, player, static_cast<float>(device.width) * 96.0f / device.dpi,
              static_cast<float>(device.height) * 96.0f / device.dpi);
    const FrameResult result = shell::drawAndPresent(*shell, state.drawList);
    if (result == FrameResult::DeviceLost) {
        creatingDevice = true;
        shell::createDevice(*shell, device.width, device.height, state.dataFolder);
        creatingDevice = false;
        state.atlasMask = shell::atlasMask(*shell);
    }
}

WindowHandle OverlayWindow::findGameWindow() {
    if (gameWindow != nullptr && shell::isVisibleWindow(gameWindow)) {
        return gameWindow;
    }
    shell::listTopLevelWindows(windowList);
    return chooseGameWindow(windowList, shell::currentProcessId(), window.load());
}

void OverlayWindow::trackGameWindow() {
    const DeviceInfo device = shell::deviceInfo(*shell);
    TrackingState tracking;
    tracking.mapOpen = state.mapView.open;
    tracking.menuOpen = state.menuOpen;
    tracking.showNearbyHud = state.settings.show_nearby_hud;
    tracking.routeOn = state.route.active;
    tracking.toastShowing = state.toastTimeLeft > 0.0;
    tracking.visible = visible;
    tracking.width = device.width;
    tracking.height = device.height;
    tracking.dpi = device.dpi;
    if (!trackingNeedsSample(tracking) && gameWindow != nullptr) {
        return;
    }
    gameWindow = findGameWindow();
    if (gameWindow == nullptr || window.load() == nullptr) {
        return;
    }
    GameWindowSample sample;
    shell::sampleGameWindow(*shell, gameWindow, sample);
    const TrackingDecision decision = decideTracking(sample, tracking);
    if (decision.closeMenu) {
        setInteractive(false);
    }
    if (decision.changeVisibility) {
        shell::showOverlay(*shell, decision.show);
        visible = decision.visible;
    }
    if (!decision.visible) {
        return;
    }
    if (decision.move) {
        shell::placeOverlay(*shell, decision.x, decision.y, decision.width, decision.height);
    }
    if (decision.resize) {
        shell::resizeTarget(*shell, decision.width, decision.height);
    }
}

void OverlayWindow::setInteractive(bool on) {
    if (on == state.menuOpen) {
        return;
    }
    state.menuOpen = on;
    state.searchActive = false;
    if (bridge != nullptr) {
        bridge->overlayInteractive.store(on);
    }
    if (window.load() == nullptr) {
        return;
    }
    shell::setInteractiveStyle(*shell, on, on ? nullptr : foregroundOnMenuClose());
    if (on) {
        visible = true;
    }
}

WindowEventReply OverlayWindow::windowInput(const WindowEvent& event) {
    return input.handleEvent(state, bridge, event, shell::deviceInfo(*shell).dpi);
}

void OverlayWindow::restoreClickThrough() {
    state.menuOpen = false;
    state.searchActive = false;
    if (bridge != nullptr) {
        bridge->overlayInteractive.store(false);
    }
    shell::setInteractiveStyle(*shell, false, foregroundOnMenuClose());
}

WindowHandle OverlayWindow::foregroundOnMenuClose() const {
    return kmap::foregroundOnMenuClose(shell::foregroundWindow(*shell), window.load(), gameWindow);
}

void OverlayWindow::shutdown() {
    state.importer.finish();
    if (state.menuOpen) {
        restoreClickThrough();
    }
    lastTryOfOwedSaves(state);
    shell::releaseDevice(*shell);
    shell::destroyOverlayWindow(*shell);
    window = nullptr;
    shell::unregisterOverlayClass(*shell, moduleHandle);
}

void OverlayWindow::endThread() {
    shell::leaveOverlayThread();
    threadExited = true;
}

}  // namespace kmap
