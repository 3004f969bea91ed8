// The headless overlay shell of the native build. There is no window system: one synthetic game
// window lies at the screen's origin, is always in the foreground and never minimised, and the
// overlay "window" is a token. Its client size is the headless display's (the program's game
// window, platform/headless_display.h), else the whole 1920 x 1080 screen. Frames are composed
// into the draw list every frame and then dropped, so the overlay thread, its frame loop and
// every drawing path run exactly as on Windows. The display's input events reach the overlay
// as window messages would: only while it is shown and interactive (else they pass through to
// the game), translated once into the portable window events.

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "input/window_event.h"
#include "overlay/overlay_shell.h"
#include "overlay/overlay_window.h"
#include "platform/clock.h"
#include "platform/headless_display.h"
#include "ui/draw_list.h"

namespace kmap {

namespace {
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// Stable non-null tokens standing for the two windows.
char gameToken;
char overlayToken;

void gameClientSize(int32_t& width, int32_t& height) {
    if (!platform::headless::gameClientSize(width, height)) {
        width = kScreenWidth;
        height = kScreenHeight;
    }
}
}  // namespace

struct OverlayShell {
    std::atomic<bool> windowExists{false};
    OverlayWindow* owner = nullptr;
    bool deviceExists = false;
    bool shown = false;
    bool interactive = false;
    double interactiveSince = 0;  // steadySeconds() when it last became interactive
    int width = 1280;
    int height = 720;
    int left = 0;
    int top = 0;
    uint64_t framesPresented = 0;
};

namespace {
// The shell whose window exists (one overlay a process), for the message pump.
std::atomic<OverlayShell*> activeShell{nullptr};

bool toWindowEvent(const KmapHeadlessEvent& in, const OverlayShell& shell, WindowEvent& out) {
    out = WindowEvent{};
    out.x = in.x - shell.left;
    out.y = in.y - shell.top;
    switch (in.kind) {
        case kKmapHeadlessMouseMove:
            out.kind = WindowEventKind::MouseMove;
            return true;
        case kKmapHeadlessMouseDown:
            out.kind = WindowEventKind::MouseDown;
            return true;
        case kKmapHeadlessMouseUp:
            out.kind = WindowEventKind::MouseUp;
            return true;
        case kKmapHeadlessWheel:
            out.kind = WindowEventKind::Wheel;
            out.wheelDelta = in.wheelDelta;
            return true;
        case kKmapHeadlessChar:
            out.kind = WindowEventKind::Char;
            out.codeUnit = static_cast<char16_t>(in.code);
            return true;
        case kKmapHeadlessKeyDown:
            out.kind = WindowEventKind::KeyDown;
            out.virtualKey = in.code;
            return true;
        default:
            return false;
    }
}
}  // namespace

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
    gameClientSize(game.clientWidth, game.clientHeight);
}

void shell::sampleGameWindow(const OverlayShell& shell, WindowHandle game, GameWindowSample& out) {
    out = GameWindowSample{};
    out.foregroundInProcess = true;
    out.minimised = false;
    out.clientKnown = game == &gameToken;
    int32_t width = 0;
    int32_t height = 0;
    gameClientSize(width, height);
    out.clientRight = width;
    out.clientBottom = height;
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
    activeShell = &shell;
    return true;
}

WindowHandle shell::overlayWindowHandle(const OverlayShell& shell) {
    return shell.windowExists.load() ? &overlayToken : nullptr;
}

void shell::destroyOverlayWindow(OverlayShell& shell) {
    OverlayShell* expected = &shell;
    activeShell.compare_exchange_strong(expected, nullptr);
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
    OverlayShell* shell = activeShell.load();
    KmapHeadlessEvent event{};
    while (platform::headless::nextEvent(event)) {
        WindowEvent windowEvent;
        // Input from before the window became interactive went to the game, as it does on
        // Windows, where the system picks the window when the input happens.
        if (shell == nullptr || shell->owner == nullptr || !shell->shown || !shell->interactive ||
            event.seconds < shell->interactiveSince || !toWindowEvent(event, *shell, windowEvent)) {
            continue;
        }
        shell->owner->windowInput(windowEvent);
    }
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

bool shell::lastFrameChanged(const OverlayShell&) {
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

void shell::setInteractiveStyle(OverlayShell& shell, bool interactive, WindowHandle) {
    if (interactive && !shell.interactive) {
        shell.interactiveSince = platform::steadySeconds();
    }
    shell.interactive = interactive;
}

WindowHandle shell::foregroundWindow(const OverlayShell& shell) {
    return shell.interactive ? overlayWindowHandle(shell) : &gameToken;
}

bool shell::cursorPosition(WindowHandle, long& x, long& y) {
    x = kScreenWidth / 2;
    y = kScreenHeight / 2;
    return true;
}

bool shell::lastFramePixels(const OverlayShell&, std::vector<uint32_t>&, int&, int&) {
    return false;
}

}  // namespace kmap
