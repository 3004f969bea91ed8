// The headless overlay shell of the native build. There is no display: one synthetic game window
// covers a 1920 x 1080 screen, is always in the foreground and never minimised, and the overlay
// "window" is a token. Frames are composed into the draw list every frame and then dropped, so
// the overlay thread, its frame loop and every drawing path run exactly as on Windows.

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "overlay/overlay_shell.h"
#include "platform/clock.h"
#include "ui/draw_list.h"

namespace kmap {

namespace {
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// Stable non-null tokens standing for the two windows.
char gameToken;
char overlayToken;
}  // namespace

struct OverlayShell {
    std::atomic<bool> windowExists{false};
    OverlayWindow* owner = nullptr;
    bool deviceExists = false;
    bool shown = false;
    int width = 1280;
    int height = 720;
    int left = 0;
    int top = 0;
    uint64_t framesPresented = 0;
};

void OverlayShellDeleter::operator()(OverlayShell* shell) const {
    delete shell;
}

OverlayShellPtr makeOverlayShell() {
    return OverlayShellPtr(new OverlayShell());
}

void shell::enterOverlayThread() {}
void shell::leaveOverlayThread() {}

uint32_t shell::currentProcessId() {
    return static_cast<uint32_t>(getpid());
}

bool shell::isWindow(WindowHandle window) {
    return window == &gameToken || window == &overlayToken;
}

bool shell::isVisibleWindow(WindowHandle window) {
    return window == &gameToken;
}

void shell::listTopLevelWindows(std::vector<TopLevelWindow>& out) {
    out.clear();
    TopLevelWindow& game = out.emplace_back();
    game.handle = &gameToken;
    game.processId = currentProcessId();
    game.visible = true;
    game.className = u"sgaWindowClass";
    game.clientRectKnown = true;
    game.clientWidth = kScreenWidth;
    game.clientHeight = kScreenHeight;
}

void shell::sampleGameWindow(const OverlayShell& shell, WindowHandle game, GameWindowSample& out) {
    out = GameWindowSample{};
    out.foregroundInProcess = true;
    out.minimised = false;
    out.clientKnown = game == &gameToken;
    out.clientRight = kScreenWidth;
    out.clientBottom = kScreenHeight;
    out.overlayRectKnown = shell.windowExists.load();
    out.overlayLeft = shell.left;
    out.overlayTop = shell.top;
    out.overlayWidth = shell.width;
    out.overlayHeight = shell.height;
    out.overlayDpi = 96;
}

bool shell::registerOverlayClass(OverlayShell&, void*) {
    return true;
}

bool shell::createOverlayWindow(OverlayShell& shell, void*, int width, int height,
                                OverlayWindow* owner) {
    shell.owner = owner;
    shell.width = width;
    shell.height = height;
    shell.windowExists = true;
    return true;
}

WindowHandle shell::overlayWindowHandle(const OverlayShell& shell) {
    return shell.windowExists.load() ? &overlayToken : nullptr;
}

void shell::destroyOverlayWindow(OverlayShell& shell) {
    shell.windowExists = false;
}

void shell::unregisterOverlayClass(OverlayShell&, void*) {}

// Without messages, stop's clearing of the running flag is what ends the loop.
void shell::postClose(WindowHandle) {}

void shell::setLayeredDirect2d(OverlayShell&, bool) {}

double shell::displayRefreshHz(const OverlayShell&) {
    return 60.0;
}

bool shell::createDevice(OverlayShell& shell, int width, int height, const std::filesystem::path&) {
    shell.width = std::max(width, 64);
    shell.height = std::max(height, 64);
    shell.deviceExists = true;
    return true;
}

bool shell::resizeTarget(OverlayShell& shell, int width, int height) {
    if (!shell.deviceExists) {
        return false;
    }
    shell.width = std::max(width, 64);
    shell.height = std::max(height, 64);
    return true;
}

void shell::releaseDevice(OverlayShell& shell) {
    shell.deviceExists = false;
}

DeviceInfo shell::deviceInfo(const OverlayShell& shell) {
    DeviceInfo info;
    info.width = shell.width;
    info.height = shell.height;
    info.dpi = 96.0f;
    info.waitable = false;
    info.canDraw = shell.deviceExists;
    info.presentation = "headless";
    return info;
}

unsigned shell::atlasMask(const OverlayShell&) {
    return 0;
}

void shell::waitForFrame(OverlayShell&) {}

bool shell::pumpMessages() {
    return true;
}

FrameResult shell::drawAndPresent(OverlayShell& shell, const DrawList&) {
    if (!shell.deviceExists) {
        return FrameResult::Failed;
    }
    ++shell.framesPresented;
    return FrameResult::Presented;
}

bool shell::presentationNeedsPacing(const OverlayShell&) {
    return true;
}

void shell::showOverlay(OverlayShell& shell, ShowCommand command) {
    shell.shown = command != ShowCommand::Hide;
}

void shell::placeOverlay(OverlayShell& shell, int x, int y, int width, int height) {
    shell.left = x;
    shell.top = y;
    shell.width = width;
    shell.height = height;
}

void shell::setInteractiveStyle(OverlayShell&, bool, WindowHandle) {}

bool shell::cursorPosition(WindowHandle, long& x, long& y) {
    x = kScreenWidth / 2;
    y = kScreenHeight / 2;
    return true;
}

bool shell::lastFramePixels(const OverlayShell&, std::vector<uint32_t>&, int&, int&) {
    return false;
}

}  // namespace kmap
