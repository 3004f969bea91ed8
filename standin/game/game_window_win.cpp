#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

#include "game/game_window.h"
#include "game/helper_windows_win.h"
#include "game/input_injection_win.h"
#include "game/overlay_wait_win.h"
#include "game/win_support_win.h"

namespace kmap::standin {

namespace {

constexpr wchar_t kClassName[] = L"sgaWindowClass";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;

COLORREF colorOf(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Wine's conversion of a path to its Unix name; null outside Wine.
using UnixName = char*(CDECL*)(const wchar_t*);
UnixName unixFileName() {
    return reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

}  // namespace

struct GameWindow::Impl {
    HWND hwnd = nullptr;
    bool closeRequested = false;
    MapPaint paint;
    HDC memoryDc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    int bitmapWidth = 0, bitmapHeight = 0;
    HFONT font = nullptr;
    HelperWindows helpers;
    OverlayWait overlayWait;
    int leftButtonPresses = 0;
    bool defocused = false;  // since the last defocus, until an activation or focus
    bool activatedSinceDefocus = false;
    bool watchOverlay = false;  // since the first click
    bool overlayHiddenSinceClick = false;

    static void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    void keepPainted() {
        pump();
        if (hwnd && !IsIconic(hwnd)) {
            HDC dc = GetDC(hwnd);
            blit(dc);
            ReleaseDC(hwnd, dc);
        }
    }

    // Waits up to `ms` for `handle` (null: just the time), keeping the window painted.
    void waitPainted(HANDLE handle, DWORD ms) {
        const ULONGLONG end = GetTickCount64() + ms;
        while (true) {
            keepPainted();
            const ULONGLONG now = GetTickCount64();
            if (now >= end) {
                return;
            }
            const DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(end - now, 10));
            if (handle) {
                if (WaitForSingleObject(handle, slice) == WAIT_OBJECT_0) {
                    return;
                }
            } else {
                Sleep(slice);
            }
        }
    }

    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (msg == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        if (self) {
            switch (msg) {
                case WM_CLOSE:
                    self->closeRequested = true;
                    return 0;
                case WM_ERASEBKGND:
                    return 1;
                case WM_LBUTTONDOWN:
                    ++self->leftButtonPresses;
                    break;
                case WM_ACTIVATE:
                    if (LOWORD(wp) != WA_INACTIVE && self->defocused) {
                        self->activatedSinceDefocus = true;
                    }
                    break;
                case WM_PAINT: {
                    PAINTSTRUCT ps;
                    HDC dc = BeginPaint(hwnd, &ps);
                    self->blit(dc);
                    EndPaint(hwnd, &ps);
                    return 0;
                }
                default:
                    break;
            }
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

    void blit(HDC dc) {
        if (memoryDc) {
            BitBlt(dc, 0, 0, bitmapWidth, bitmapHeight, memoryDc, 0, 0, SRCCOPY);
        }
    }

    void ensureBitmap(int w, int h) {
        if (memoryDc && w == bitmapWidth && h == bitmapHeight) {
            return;
        }
        releaseBitmap();
        HDC screen = GetDC(hwnd);
        memoryDc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(hwnd, screen);
        oldBitmap = SelectObject(memoryDc, bitmap);
        bitmapWidth = w;
        bitmapHeight = h;
    }

    void releaseBitmap() {
        if (memoryDc) {
            SelectObject(memoryDc, oldBitmap);
            DeleteObject(bitmap);
            DeleteDC(memoryDc);
            memoryDc = nullptr;
            bitmap = nullptr;
        }
    }

    void render(const MapPaint& p) {
        RECT client;
        if (!GetClientRect(hwnd, &client) || client.right <= 0 || client.bottom <= 0) {
            return;
        }
        ensureBitmap(client.right, client.bottom);
        std::map<std::uint32_t, HBRUSH> brushes;
        std::map<std::uint32_t, HPEN> pens;
        auto brush = [&](std::uint32_t c) {
            auto it = brushes.find(c);
            if (it == brushes.end()) {
                it = brushes.emplace(c, CreateSolidBrush(colorOf(c))).first;
            }
            return it->second;
        };
        auto pen = [&](std::uint32_t c) {
            auto it = pens.find(c);
            if (it == pens.end()) {
                it = pens.emplace(c, CreatePen(PS_SOLID, 1, colorOf(c))).first;
            }
            return it->second;
        };
        HGDIOBJ oldFont = SelectObject(memoryDc, font);
        SetBkMode(memoryDc, TRANSPARENT);
        RECT all{0, 0, client.right, client.bottom};
        FillRect(memoryDc, &all, brush(0x000000));
        for (const PaintCommand& c : p.commands) {
            switch (c.kind) {
                case PaintCommand::Kind::Rect: {
                    RECT r{LONG(c.x0), LONG(c.y0), LONG(c.x1 + 0.999), LONG(c.y1 + 0.999)};
                    FillRect(memoryDc, &r, brush(c.color));
                    break;
                }
                case PaintCommand::Kind::Quad: {
                    const POINT points[4] = {{LONG(c.x0), LONG(c.y0)},
                                             {LONG(c.x1), LONG(c.y1)},
                                             {LONG(c.x2), LONG(c.y2)},
                                             {LONG(c.x3), LONG(c.y3)}};
                    HGDIOBJ oldPen = SelectObject(memoryDc, pen(c.color));
                    HGDIOBJ oldBrush = SelectObject(memoryDc, brush(c.color));
                    Polygon(memoryDc, points, 4);
                    SelectObject(memoryDc, oldBrush);
                    SelectObject(memoryDc, oldPen);
                    break;
                }
                case PaintCommand::Kind::Line: {
                    HGDIOBJ old = SelectObject(memoryDc, pen(c.color));
                    MoveToEx(memoryDc, int(c.x0), int(c.y0), nullptr);
                    LineTo(memoryDc, int(c.x1), int(c.y1));
                    SelectObject(memoryDc, old);
                    break;
                }
                case PaintCommand::Kind::Dot: {
                    HGDIOBJ oldPen = SelectObject(memoryDc, pen(0x000000));
                    HGDIOBJ oldBrush = SelectObject(memoryDc, brush(c.color));
                    Ellipse(memoryDc, int(c.x0) - 4, int(c.y0) - 4, int(c.x0) + 5, int(c.y0) + 5);
                    SelectObject(memoryDc, oldBrush);
                    SelectObject(memoryDc, oldPen);
                    break;
                }
                case PaintCommand::Kind::Text: {
                    const std::wstring text = wide(c.text);
                    SetTextColor(memoryDc, colorOf(c.color));
                    TextOutW(memoryDc, int(c.x0), int(c.y0), text.c_str(), int(text.size()));
                    break;
                }
            }
        }
        SelectObject(memoryDc, oldFont);
        for (auto& [color, b] : brushes) {
            DeleteObject(b);
        }
        for (auto& [color, pn] : pens) {
            DeleteObject(pn);
        }
        HDC dc = GetDC(hwnd);
        blit(dc);
        ReleaseDC(hwnd, dc);
    }
};

GameWindow::GameWindow() : impl_(std::make_unique<Impl>()) {}

GameWindow::~GameWindow() {
    destroy();
}

bool GameWindow::create(int clientWidth, int clientHeight, std::string& error) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &Impl::proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        error = lastError("RegisterClassExW");
        return false;
    }
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&r, kStyle, FALSE);
    impl_->hwnd =
        CreateWindowExW(0, kClassName, L"Karvona (stand-in)", kStyle, 0, 0, r.right - r.left,
                        r.bottom - r.top, nullptr, nullptr, instance, impl_.get());
    if (!impl_->hwnd) {
        error = lastError("CreateWindowExW");
        return false;
    }
    impl_->font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH, L"DejaVu Sans");
    ShowWindow(impl_->hwnd, SW_SHOW);
    UpdateWindow(impl_->hwnd);
    SetForegroundWindow(impl_->hwnd);
    return true;
}

bool GameWindow::headless() const {
    return false;
}

void GameWindow::pump() {
    Impl::pump();
    impl_->overlayWait.gameFrame();
    if (impl_->watchOverlay) {
        const HWND overlay =
            findProcessWindow(GetCurrentProcessId(), L"KarvonaNativeMapOverlayWndClass", false);
        if (overlay == nullptr || !IsWindowVisible(overlay)) {
            impl_->overlayHiddenSinceClick = true;
        }
    }
}

bool GameWindow::closeRequested() const {
    return impl_->closeRequested;
}

void GameWindow::present(const MapPaint& paint) {
    impl_->paint = paint;
    if (impl_->hwnd && !IsIconic(impl_->hwnd)) {
        impl_->render(paint);
    }
}

const MapPaint& GameWindow::lastPaint() const {
    return impl_->paint;
}

GameWindowInfo GameWindow::info() const {
    GameWindowInfo info;
    if (!impl_->hwnd || !IsWindow(impl_->hwnd)) {
        return info;
    }
    info.exists = true;
    info.minimized = IsIconic(impl_->hwnd) != 0;
    DWORD pid = 0;
    const HWND front = GetForegroundWindow();
    GetWindowThreadProcessId(front, &pid);
    info.foreground = pid == GetCurrentProcessId();
    info.gameInFront = front == impl_->hwnd;
    info.leftButtonPresses = impl_->leftButtonPresses;
    info.activatedSinceDefocus = impl_->activatedSinceDefocus;
    info.overlayHiddenSinceClick = impl_->overlayHiddenSinceClick;
    RECT r;
    if (GetClientRect(impl_->hwnd, &r)) {
        info.clientWidth = r.right;
        info.clientHeight = r.bottom;
    }
    return info;
}

bool GameWindow::minimize(std::string&) {
    ShowWindow(impl_->hwnd, SW_MINIMIZE);
    return true;
}

bool GameWindow::restore(std::string&) {
    ShowWindow(impl_->hwnd, SW_RESTORE);
    SetForegroundWindow(impl_->hwnd);
    return true;
}

bool GameWindow::resize(int clientWidth, int clientHeight, std::string& error) {
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&r, kStyle, FALSE);
    if (!SetWindowPos(impl_->hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                      SWP_NOMOVE | SWP_NOZORDER)) {
        error = lastError("SetWindowPos");
        return false;
    }
    return true;
}

bool GameWindow::defocus(std::string& error) {
    const bool done = impl_->helpers.defocus([this] { pump(); }, error);
    impl_->defocused = done;
    impl_->activatedSinceDefocus = false;
    return done;
}

bool GameWindow::focus(std::string&) {
    impl_->helpers.endOther();
    impl_->defocused = false;
    if (IsIconic(impl_->hwnd)) {
        ShowWindow(impl_->hwnd, SW_RESTORE);
    }
    SetForegroundWindow(impl_->hwnd);
    return true;
}

bool GameWindow::moveMouse(double x, double y, std::string& error) {
    return input::moveMouse(impl_->hwnd, x, y, error);
}

bool GameWindow::click(double x, double y, std::string& error) {
    impl_->watchOverlay = true;
    impl_->overlayHiddenSinceClick = false;
    return input::click(impl_->hwnd, x, y, error);
}

bool GameWindow::wheel(double x, double y, double notches, std::string& error) {
    return input::wheel(impl_->hwnd, x, y, notches, error);
}

bool GameWindow::pressKey(std::uint32_t virtualKey, std::string& error) {
    return input::pressKey(virtualKey, error);
}

bool GameWindow::setKey(std::uint32_t virtualKey, bool down, std::string& error) {
    return input::setKey(virtualKey, down, error);
}

bool GameWindow::drag(double x1, double y1, double x2, double y2, std::string& error) {
    return input::drag(impl_->hwnd, x1, y1, x2, y2, error);
}

bool GameWindow::typeText(const std::u16string& text, std::string& error) {
    return input::typeText(text, error);
}

bool GameWindow::paste(const std::u16string& text, std::string& error) {
    return input::paste(impl_->hwnd, text, error);
}

void GameWindow::beginOverlayWait() {
    // Elsewhere than under Wine no screenshot is taken, so nothing is waited for.
    impl_->overlayWait.begin(unixFileName() != nullptr);
}

bool GameWindow::overlayWaitDone() {
    return impl_->overlayWait.done();
}

bool GameWindow::screenshot(const std::filesystem::path& pngPath, std::filesystem::path& written,
                            std::string& error) {
    // ImageMagick takes the game window's client area out of the Xvfb screen (the overlay
    // covers exactly that area; the rest of the screen is black); under Wine a Unix program
    // starts like any other, with Unix paths in its arguments.
    const UnixName toUnix = unixFileName();
    if (!toUnix) {
        error = "screenshots need Wine (wine_get_unix_file_name)";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(pngPath, ec);
    char* unixName = toUnix(full.wstring().c_str());
    if (!unixName) {
        error = "no Unix name for " + full.string();
        return false;
    }
    RECT client{};
    GetClientRect(impl_->hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(impl_->hwnd, &origin);
    // A window partly beyond the screen gives the part on it.
    const LONG left = std::max(origin.x, 0L), top = std::max(origin.y, 0L);
    const LONG right = std::min(origin.x + client.right, LONG(GetSystemMetrics(SM_CXSCREEN)));
    const LONG bottom = std::min(origin.y + client.bottom, LONG(GetSystemMetrics(SM_CYSCREEN)));
    if (right <= left || bottom <= top) {
        error = "the game window's client area is not on the screen";
        HeapFree(GetProcessHeap(), 0, unixName);
        return false;
    }
    const std::wstring crop = std::to_wstring(right - left) + L"x" + std::to_wstring(bottom - top) +
                              L"+" + std::to_wstring(left) + L"+" + std::to_wstring(top);
    std::wstring command = L"Z:\\usr\\bin\\import -window root -crop " + crop + L" +repage \"" +
                           wide(unixName) + L"\"";
    HeapFree(GetProcessHeap(), 0, unixName);
    std::filesystem::remove(full, ec);
    impl_->keepPainted();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        error = lastError("CreateProcessW(import)");
        return false;
    }
    // Under Wine a Unix program comes without a process handle: wait for the file to appear and
    // stop growing. The overlay goes on presenting meanwhile, so the game window goes on
    // painting.
    if (pi.hProcess) {
        impl_->waitPainted(pi.hProcess, 20000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    std::uintmax_t lastSize = 0;
    bool complete = false;
    for (int i = 0; i < 300 && !complete; ++i) {
        const std::uintmax_t size = std::filesystem::file_size(full, ec);
        complete = !ec && size > 0 && size == lastSize;
        lastSize = ec ? 0 : size;
        impl_->waitPainted(nullptr, 50);
    }
    if (!complete) {
        error = "import did not write " + full.string();
        return false;
    }
    written = full;
    return true;
}

bool GameWindow::openDecoy(const std::string& kind, const std::string& className,
                           std::string& error) {
    return impl_->helpers.openDecoy(
        impl_->hwnd, kind, className, [this] { pump(); }, error);
}

void GameWindow::endHelpers() {
    impl_->helpers.endOther();
    impl_->helpers.endDecoys();
}

void GameWindow::destroy() {
    endHelpers();
    impl_->releaseBitmap();
    if (impl_->font) {
        DeleteObject(impl_->font);
        impl_->font = nullptr;
    }
    if (impl_->hwnd) {
        SetWindowLongPtrW(impl_->hwnd, GWLP_USERDATA, 0);
        DestroyWindow(impl_->hwnd);
        impl_->hwnd = nullptr;
    }
}

}  // namespace kmap::standin
