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
#include "i18n/interface_language.h"
#include "model/progress_transfer.h"
#include "model/save_notices.h"
#include "model/start_notices.h"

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

OverlayWindow::OverlayWindow() : shell_(makeOverlayShell()) {}

OverlayWindow::~OverlayWindow() {
    stop(false);
    // The thread has ended: its shutdown released the stack, unless it never got there.
    if (shell_ != nullptr && threadExited_.load()) {
        shell::releaseDevice(*shell_);
    }
}

void OverlayWindow::start(void* module, const std::filesystem::path& folder,
                          GameBridge* gameBridge) {
    if (running_.exchange(true)) {
        return;
    }
    moduleHandle_ = module;
    bridge_ = gameBridge;
    state_.dataFolder = folder;
    state_.settingsPath = folder / "KarvonaNativeMap.ini";
    removeStaleTemporaries(folder);
    state_.settings.load(state_.settingsPath);
    const std::filesystem::path languageFolder = folder / "data" / "lang";
    state_.settings.applyLanguageDefaults(languageFolder);
    loadInterfaceLanguage(state_.strings, languageFolder, state_.settings.ui_language);
    KeyBindings& keys = keyBindings();
    keys.menuKey = state_.settings.menuKeyCode;
    keys.overlayToggleKey = state_.settings.overlayToggleKeyCode;
    keys.quickCollectKey = state_.settings.quickCollectKeyCode;
    keys.quickTeleportKey = state_.settings.quickTeleportKeyCode;
    keys.routeKey = state_.settings.routeKeyCode;
    if (bridge_ != nullptr) {
        bridge_->publishScriptSettings(scriptSettingsOf(state_.settings));
    }
    if (this == theOverlayWindow) {
        setOverlayStopHook(stopForUnload);
    }

    // A thread that ended on its own (its window closed) is let go before the next one starts.
    thread_.join();
    threadExited_ = false;
    if (!thread_.start(&OverlayWindow::threadBody, this)) {
        logMessage("Overlay thread could not be started");
        threadExited_ = true;
        running_ = false;
    }
}

void OverlayWindow::threadBody(void* overlay) {
    static_cast<OverlayWindow*>(overlay)->threadMain();
}

bool OverlayWindow::stop(bool detach) {
    // WM_CLOSE and WM_QUIT end the thread from inside and clear running there: the thread is
    // still to be let go then.
    if (running_.exchange(false)) {
        shell::postClose(window_.load());
    }
    if (detach) {
        return thread_.stopForUnload(creatingDevice_.load() ? kUnloadWaitCreatingMs
                                                            : kUnloadWaitMs);
    }
    thread_.join();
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
    input_.interactiveCallback = [this](bool on) { setInteractive(on); };
    if (!loadData()) {
        return;
    }
    creatingDevice_ = true;
    const bool created = createWindowAndDevice();
    creatingDevice_ = false;
    if (!created) {
        return;
    }
    frameLoop();
    shutdown();
}

bool OverlayWindow::loadData() {
    const std::filesystem::path dataSubfolder = state_.dataFolder / "data";
    state_.markers.progress.backups.enabled = state_.settings.progress_backups;
    state_.markers.notes.backups.enabled = state_.settings.progress_backups;
    state_.markers.progressSlot = state_.settings.progress_slot;
    state_.markers.loadAll(state_.dataFolder);
    if (state_.markers.progress.restoredFrom) {
        state_.restoredProgressDay = dateText(*state_.markers.progress.restoredFrom);
    }
    state_.markers.applyMarkerTexts(dataSubfolder, state_.settings.ui_language);

    gameSync_.start(state_.dataFolder, state_.settings, bridge_);

    if (state_.settings.cursor_probe >= 2) {
        cursorProbe_.open(state_.dataFolder / "cursor_probe.txt");
    }
    minimapTargets_.start(dataSubfolder, state_.settings, gameSync_.catalog());
    if (bridge_ != nullptr) {
        mapCam_.init(bridge_->gameBase, bridge_->gameBuild);
    }

    for (int attempt = 0; attempt < kGameWindowAttempts && running_.load(); ++attempt) {
        gameWindow_ = findGameWindow();
        if (gameWindow_ != nullptr) {
            break;
        }
        platform::sleepMilliseconds(kGameWindowRetryMs);
    }
    return running_.load();
}

bool OverlayWindow::createWindowAndDevice() {
    if (!shell::registerOverlayClass(*shell_, moduleHandle_)) {
        return false;
    }
    const DeviceInfo before = shell::deviceInfo(*shell_);
    if (!shell::createOverlayWindow(*shell_, moduleHandle_, before.width, before.height, this)) {
        return false;
    }
    window_ = shell::overlayWindowHandle(*shell_);

    int width = 1920;
    int height = 1080;
    GameWindowSample sample;
    if (gameWindow_ != nullptr) {
        shell::sampleGameWindow(*shell_, gameWindow_, sample);
        if (sample.clientKnown) {
            width = std::max(sample.clientRight - sample.clientLeft, 640);
            height = std::max(sample.clientBottom - sample.clientTop, 360);
        }
    }
    shell::setLayeredDirect2d(*shell_, state_.settings.layered_direct2d);
    pacer_.setRefreshHz(shell::displayRefreshHz(*shell_));
    if (!shell::createDevice(*shell_, width, height, state_.dataFolder)) {
        shell::destroyOverlayWindow(*shell_);
        window_ = nullptr;
        return false;
    }
    state_.atlasMask = shell::atlasMask(*shell_);
    const DeviceInfo info = shell::deviceInfo(*shell_);
    logMessage(
        "KarvonaNativeMap overlay ready (%dx%d, DPI=%.0f, waitable=%d, syncDelay=%dms, "
        "presentation=%s). Menu=%s, Toggle=%s",
        info.width, info.height, static_cast<double>(info.dpi), info.waitable ? 1 : 0,
        state_.settings.sync_delay_ms, info.presentation, state_.settings.menu_key.c_str(),
        state_.settings.overlay_toggle_key.c_str());
    return true;
}

void OverlayWindow::frameLoop() {
    double previous = platform::steadySeconds();
    bool paced = false;
    while (running_.load()) {
        if (bridge_ != nullptr && bridge_->quit.load()) {
            break;
        }
        // The deadline counts from before the message pump: the pump is part of the frame.
        const double frameStart = platform::steadySeconds();
        if (visible_) {
            shell::waitForFrame(*shell_);
        }
        if (!shell::pumpMessages()) {
            running_ = false;
        }
        if (!running_.load()) {
            break;
        }
        const double now = platform::steadySeconds();
        const double dt = std::clamp(now - previous, 0.001, 0.05);
        runFrame(now, dt);
        previous = now;
        if (visible_ && shell::presentationNeedsPacing(*shell_)) {
            if (!paced) {
                pacer_.restart(frameStart);
                paced = true;
            }
            // After a frame that showed nothing new the start of the next need not be precise
            // to the fraction of a millisecond that costs a spin.
            sleeper_.sleepUntil(pacer_.nextDeadline(platform::steadySeconds()),
                                shell::lastFrameChanged(*shell_));
        } else {
            paced = false;
        }
    }
}

void OverlayWindow::runFrame(double nowSeconds, double dt) {
    if (visible_ || state_.mapView.open || !(nowSeconds < nextClosedMapPoll_)) {
        mapCam_.update(nowSeconds, state_.settings.sync_delay_ms, state_.mapView);
        nextClosedMapPoll_ = nowSeconds + kClosedMapPollSeconds;
    }
    tellRestoredProgress(state_);
    progressImportStep(state_, nowSeconds);
    if (bridge_ != nullptr) {
        bridge_->mapOpen.store(state_.mapView.open);
        runGameSync(state_, gameSync_, *bridge_);
    }
    tellAndRetrySaves(state_);
    trackGameWindow();

    DeviceInfo device = shell::deviceInfo(*shell_);
    const float cameraWidth = state_.mapView.viewportWidth;
    const float cameraHeight = state_.mapView.viewportHeight;
    projectionDetector_.apply(state_.mapView, device.width, device.height);
    projectionLog_.note(cameraWidth, cameraHeight, state_.mapView, device.width, device.height,
                        device.dpi);

    const PlayerState player = bridge_ != nullptr ? bridge_->readPlayer() : PlayerState{};
    cursorProbe_.frame(nowSeconds, state_.mapView, mapCam_, gameWindow_);

    if (bridge_ != nullptr) {
        minimapTargets_.frame(nowSeconds, state_.markers, state_.settings, state_.mapView.open,
                              player, *bridge_);
        input_.frame(state_, *bridge_, player, gameWindow_, shell::deviceInfo(*shell_).dpi, dt);
    }

    device = shell::deviceInfo(*shell_);
    if (!visible_ || !device.canDraw) {
        platform::sleepMilliseconds(kIdleFrameMs);
        return;
    }
    drawFrame(state_, player, static_cast<float>(device.width) * 96.0f / device.dpi,
              static_cast<float>(device.height) * 96.0f / device.dpi);
    const FrameResult result = shell::drawAndPresent(*shell_, state_.drawList);
    if (result == FrameResult::DeviceLost) {
        creatingDevice_ = true;
        shell::createDevice(*shell_, device.width, device.height, state_.dataFolder);
        creatingDevice_ = false;
        state_.atlasMask = shell::atlasMask(*shell_);
    }
}

WindowHandle OverlayWindow::findGameWindow() {
    if (gameWindow_ != nullptr && shell::isVisibleWindow(gameWindow_)) {
        return gameWindow_;
    }
    shell::listTopLevelWindows(windowList_);
    return chooseGameWindow(windowList_, shell::currentProcessId(), window_.load());
}

void OverlayWindow::trackGameWindow() {
    const DeviceInfo device = shell::deviceInfo(*shell_);
    TrackingState tracking;
    tracking.mapOpen = state_.mapView.open;
    tracking.menuOpen = state_.menuOpen;
    tracking.showNearbyHud = state_.settings.show_nearby_hud;
    tracking.routeOn = state_.route.active;
    tracking.toastShowing = state_.toastTimeLeft > 0.0;
    tracking.visible = visible_;
    tracking.width = device.width;
    tracking.height = device.height;
    tracking.dpi = device.dpi;
    if (!trackingNeedsSample(tracking) && gameWindow_ != nullptr) {
        return;
    }
    gameWindow_ = findGameWindow();
    if (gameWindow_ == nullptr || window_.load() == nullptr) {
        return;
    }
    GameWindowSample sample;
    shell::sampleGameWindow(*shell_, gameWindow_, sample);
    const TrackingDecision decision = decideTracking(sample, tracking);
    if (decision.closeMenu) {
        setInteractive(false);
    }
    if (decision.changeVisibility) {
        shell::showOverlay(*shell_, decision.show);
        visible_ = decision.visible;
    }
    if (!decision.visible) {
        return;
    }
    if (decision.move) {
        shell::placeOverlay(*shell_, decision.x, decision.y, decision.width, decision.height);
    }
    if (decision.resize) {
        shell::resizeTarget(*shell_, decision.width, decision.height);
    }
}

void OverlayWindow::setInteractive(bool on) {
    if (on == state_.menuOpen) {
        return;
    }
    state_.menuOpen = on;
    state_.searchActive = false;
    state_.noteActive = false;
    if (bridge_ != nullptr) {
        bridge_->overlayInteractive.store(on);
    }
    if (window_.load() == nullptr) {
        return;
    }
    shell::setInteractiveStyle(*shell_, on, on ? nullptr : foregroundOnMenuClose());
    if (on) {
        visible_ = true;
    }
}

WindowEventReply OverlayWindow::windowInput(const WindowEvent& event) {
    return input_.handleEvent(state_, bridge_, event, shell::deviceInfo(*shell_).dpi);
}

void OverlayWindow::restoreClickThrough() {
    state_.menuOpen = false;
    state_.searchActive = false;
    state_.noteActive = false;
    if (bridge_ != nullptr) {
        bridge_->overlayInteractive.store(false);
    }
    shell::setInteractiveStyle(*shell_, false, foregroundOnMenuClose());
}

WindowHandle OverlayWindow::foregroundOnMenuClose() const {
    return kmap::foregroundOnMenuClose(shell::foregroundWindow(*shell_), window_.load(),
                                       gameWindow_);
}

void OverlayWindow::shutdown() {
    state_.importer.finish();
    if (state_.menuOpen) {
        restoreClickThrough();
    }
    lastTryOfOwedSaves(state_);
    shell::releaseDevice(*shell_);
    shell::destroyOverlayWindow(*shell_);
    window_ = nullptr;
    shell::unregisterOverlayClass(*shell_, moduleHandle_);
}

void OverlayWindow::endThread() {
    shell::leaveOverlayThread();
    threadExited_ = true;
}

}  // namespace kmap
