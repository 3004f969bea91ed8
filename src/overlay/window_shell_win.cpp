// The overlay window, its class and messages, the top-level window samples for the game window
// search, and the applying of show, place and interactive-style decisions.

#include <windows.h>
#include <windowsx.h>

#include <objbase.h>

#include <algorithm>

#include "core/log.h"
#include "overlay/overlay_window.h"
#include "overlay/shell_state_win.h"

namespace kmap {

namespace {

constexpr wchar_t kClassName[] = L"KarvonaNativeMapOverlayWndClass";
constexpr wchar_t kWindowTitle[] = L"KarvonaNativeMapOverlay";
constexpr DWORD kOverlayExStyle = WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW |
                                  WS_EX_NOREDIRECTIONBITMAP | WS_EX_NOACTIVATE;
static_assert(kOverlayExStyle == 0x082000A8);

LRESULT CALLBACK overlayWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* owner = reinterpret_cast<OverlayWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (owner == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    WindowEvent event;
    switch (message) {
        case WM_CLOSE:
            owner->windowClosing();
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
            event.kind =
                message == WM_MOUSEMOVE ? WindowEventKind::MouseMove : WindowEventKind::MouseDown;
            event.x = GET_X_LPARAM(lParam);
            event.y = GET_Y_LPARAM(lParam);
            break;
        case WM_LBUTTONUP:
            event.kind = WindowEventKind::MouseUp;
            break;
        case WM_MOUSEWHEEL: {
            // The wheel message carries screen coordinates.
            POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(window, &point);
            event.kind = WindowEventKind::Wheel;
            event.x = point.x;
            event.y = point.y;
            event.wheelDelta = GET_WHEEL_DELTA_WPARAM(wParam);
            break;
        }
        case WM_CHAR:
            event.kind = WindowEventKind::Char;
            event.codeUnit = static_cast<char16_t>(wParam);
            break;
        case WM_KEYDOWN:
            event.kind = WindowEventKind::KeyDown;
            event.virtualKey = static_cast<uint32_t>(wParam);
            break;
        case WM_CAPTURECHANGED:
            event.kind = WindowEventKind::CaptureLost;
            break;
        case WM_SETCURSOR:
            event.kind = WindowEventKind::SetCursor;
            break;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
    const WindowEventReply reply = owner->windowInput(event);
    if (reply.captureMouse) {
        SetCapture(window);
    }
    if (reply.releaseMouse) {
        ReleaseCapture();
    }
    if (!reply.handled) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (event.kind == WindowEventKind::SetCursor) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
    }
    return 0;
}

BOOL CALLBACK collectWindow(HWND window, LPARAM parameter) {
    auto& out = *reinterpret_cast<std::vector<TopLevelWindow>*>(parameter);
    TopLevelWindow& entry = out.emplace_back();
    entry.handle = window;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    entry.processId = processId;
    entry.visible = IsWindowVisible(window) != FALSE;
    wchar_t className[128] = {};
    const int length = GetClassNameW(window, className, 128);
    entry.className.assign(reinterpret_cast<const char16_t*>(className),
                           static_cast<size_t>(std::max(length, 0)));
    RECT client = {};
    entry.clientRectKnown = GetClientRect(window, &client) != FALSE;
    entry.clientWidth = client.right - client.left;
    entry.clientHeight = client.bottom - client.top;
    return TRUE;
}

}  // namespace

void OverlayShellDeleter::operator()(OverlayShell* shell) const {
    delete shell;
}

OverlayShellPtr makeOverlayShell() {
    return OverlayShellPtr(new OverlayShell());
}

void shell::enterOverlayThread() {
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void shell::leaveOverlayThread() {
    CoUninitialize();
}

uint32_t shell::currentProcessId() {
    return GetCurrentProcessId();
}

bool shell::isWindow(WindowHandle window) {
    return window != nullptr && IsWindow(static_cast<HWND>(window)) != FALSE;
}

bool shell::isVisibleWindow(WindowHandle window) {
    return isWindow(window) && IsWindowVisible(static_cast<HWND>(window)) != FALSE;
}

void shell::listTopLevelWindows(std::vector<TopLevelWindow>& out) {
    out.clear();
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&out));
}

void shell::sampleGameWindow(const OverlayShell& shell, WindowHandle game, GameWindowSample& out) {
    out = GameWindowSample{};
    HWND gameWindow = static_cast<HWND>(game);
    HWND foreground = GetForegroundWindow();
    DWORD foregroundProcess = 0;
    if (foreground != nullptr) {
        GetWindowThreadProcessId(foreground, &foregroundProcess);
    }
    out.foregroundInProcess = foreground != nullptr && foregroundProcess == GetCurrentProcessId();
    out.foregroundSwitching = foreground == nullptr;
    out.minimised = IsIconic(gameWindow) != FALSE;
    RECT client = {};
    if (GetClientRect(gameWindow, &client)) {
        POINT topLeft = {client.left, client.top};
        POINT bottomRight = {client.right, client.bottom};
        ClientToScreen(gameWindow, &topLeft);
        ClientToScreen(gameWindow, &bottomRight);
        out.clientKnown = true;
        out.clientLeft = topLeft.x;
        out.clientTop = topLeft.y;
        out.clientRight = bottomRight.x;
        out.clientBottom = bottomRight.y;
    }
    HWND overlay = static_cast<HWND>(shell.window);
    RECT own = {};
    if (overlay != nullptr && GetWindowRect(overlay, &own)) {
        out.overlayRectKnown = true;
        out.overlayLeft = own.left;
        out.overlayTop = own.top;
        out.overlayWidth = own.right - own.left;
        out.overlayHeight = own.bottom - own.top;
    }
    out.overlayDpi = overlay != nullptr ? GetDpiForWindow(overlay) : 0;
}

bool shell::registerOverlayClass(OverlayShell& shell, void* moduleHandle) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = overlayWindowProcedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = static_cast<HINSTANCE>(moduleHandle);
    windowClass.hIcon = nullptr;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kClassName;
    windowClass.hIconSm = nullptr;
    shell.classAtom = RegisterClassExW(&windowClass);
    if (shell.classAtom == 0) {
        const DWORD error = GetLastError();
        if (error != ERROR_CLASS_ALREADY_EXISTS) {
            logMessage("RegisterClassExW failed: %lu", static_cast<unsigned long>(error));
            return false;
        }
    }
    return true;
}

bool shell::createOverlayWindow(OverlayShell& shell, void* moduleHandle, int width, int height,
                                OverlayWindow* owner) {
    shell.moduleHandle = moduleHandle;
    shell.owner = owner;
    HWND window =
        CreateWindowExW(kOverlayExStyle, kClassName, kWindowTitle, WS_POPUP, 0, 0, width, height,
                        nullptr, nullptr, static_cast<HINSTANCE>(moduleHandle), owner);
    shell.window = window;
    return window != nullptr;
}

WindowHandle shell::overlayWindowHandle(const OverlayShell& shell) {
    return shell.window;
}

void shell::destroyOverlayWindow(OverlayShell& shell) {
    if (shell.window != nullptr) {
        DestroyWindow(static_cast<HWND>(shell.window));
        shell.window = nullptr;
    }
}

void shell::unregisterOverlayClass(OverlayShell& shell, void* moduleHandle) {
    if (shell.classAtom != 0) {
        UnregisterClassW(kClassName, static_cast<HINSTANCE>(moduleHandle));
        shell.classAtom = 0;
    }
}

void shell::postClose(WindowHandle overlayWindow) {
    if (overlayWindow != nullptr) {
        PostMessageW(static_cast<HWND>(overlayWindow), WM_CLOSE, 0, 0);
    }
}

bool shell::pumpMessages() {
    MSG message = {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

void shell::showOverlay(OverlayShell& shell, ShowCommand command) {
    if (shell.window == nullptr) {
        return;
    }
    const int show = command == ShowCommand::Show             ? SW_SHOW
                     : command == ShowCommand::ShowNoActivate ? SW_SHOWNOACTIVATE
                                                              : SW_HIDE;
    ShowWindow(static_cast<HWND>(shell.window), show);
    // A shown window gets a fresh frame rather than what it held when it was hidden.
    shell.lastPresentedValid = false;
    shell.presentAll = true;
}

void shell::placeOverlay(OverlayShell& shell, int x, int y, int width, int height) {
    if (shell.window != nullptr) {
        SetWindowPos(static_cast<HWND>(shell.window), HWND_TOPMOST, x, y, width, height,
                     SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        shell.presentAll = true;  // the window moved: its next frame is shown whole
    }
}

void shell::setInteractiveStyle(OverlayShell& shell, bool interactive, WindowHandle handTo) {
    HWND window = static_cast<HWND>(shell.window);
    if (window == nullptr) {
        return;
    }
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (interactive) {
        SetWindowLongPtrW(
            window, GWL_EXSTYLE,
            (style & ~static_cast<LONG_PTR>(WS_EX_NOACTIVATE | WS_EX_TRANSPARENT)) | WS_EX_TOPMOST);
        ShowWindow(window, SW_SHOW);
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
        SetForegroundWindow(window);
        SetFocus(window);
        return;
    }
    SetWindowLongPtrW(window, GWL_EXSTYLE,
                      style | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_TOPMOST);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (handTo != nullptr && IsWindow(static_cast<HWND>(handTo))) {
        SetForegroundWindow(static_cast<HWND>(handTo));
    }
}

WindowHandle shell::foregroundWindow(const OverlayShell&) {
    return GetForegroundWindow();
}

bool shell::cursorPosition(WindowHandle game, long& x, long& y) {
    POINT point = {};
    if (!GetCursorPos(&point)) {
        return false;
    }
    if (game != nullptr) {
        ScreenToClient(static_cast<HWND>(game), &point);
    }
    x = point.x;
    y = point.y;
    return true;
}

}  // namespace kmap
