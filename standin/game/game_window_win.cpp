#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

#include "game_window.h"
#include "overlay_wait_win.h"

namespace kmap::standin {

namespace {

constexpr wchar_t kClassName[] = L"sgaWindowClass";
constexpr wchar_t kOtherClassName[] = L"KarvonaStandinOtherWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;

std::wstring wide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

std::string lastError(const char* call) {
    return std::string(call) + " failed: " + std::to_string(GetLastError());
}

COLORREF colorOf(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

bool sendInputs(std::vector<INPUT>& inputs, std::string& error) {
    if (inputs.empty()) {
        return true;
    }
    const UINT sent = SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size()) {
        error = lastError("SendInput");
        return false;
    }
    return true;
}

INPUT keyInput(WORD vk, WORD scan, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    return in;
}

// Decoys lie right of and below the game's client area (1280 x 720 at the top left of the
// 1920 x 1080 screen), black like the screen, so a screenshot shows the game's area alone.
struct DecoyPlace {
    int x, y, width, height;
};
constexpr DecoyPlace kOtherProcessDecoy{1320, 760, 560, 280};
constexpr DecoyPlace kLargeDecoy{1320, 0, 1600, 1000};  // partly beyond the screen
constexpr DecoyPlace kClassDecoy{0, 800, 2000, 1200};   // larger still, beyond the screen

LRESULT CALLBACK decoyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MOUSEACTIVATE) {
        return MA_NOACTIVATE;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND createDecoyWindow(const std::wstring& className, const DecoyPlace& place) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = decoyProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = className.c_str();
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return nullptr;
    }
    HWND hwnd =
        CreateWindowExW(WS_EX_NOACTIVATE, className.c_str(), L"Decoy", WS_POPUP, place.x, place.y,
                        place.width, place.height, nullptr, nullptr, instance, nullptr);
    if (hwnd) {
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        UpdateWindow(hwnd);
    }
    return hwnd;
}

// Wine's conversion of a path to its Unix name; null outside Wine.
using UnixName = char*(CDECL*)(const wchar_t*);
UnixName unixFileName() {
    return reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

struct ProcessWindowSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK findProcessWindow(HWND hwnd, LPARAM lp) {
    auto* search = reinterpret_cast<ProcessWindowSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == search->pid && IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

LRESULT CALLBACK otherProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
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
    PROCESS_INFORMATION other{};
    std::vector<HWND> decoys;                       // this process's decoy windows
    std::vector<PROCESS_INFORMATION> decoyHelpers;  // processes showing a decoy
    std::vector<HWND> helperWindows;                // their windows
    OverlayWait overlayWait;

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

    bool clientToScreen(double x, double y, POINT& pt) {
        pt = {LONG(x), LONG(y)};
        return ClientToScreen(hwnd, &pt) != 0;
    }

    // Decoys stay above the game window, so a search in z-order meets them first.
    void raiseDecoys() {
        std::vector<HWND> all = decoys;
        all.insert(all.end(), helperWindows.begin(), helperWindows.end());
        for (HWND decoy : all) {
            SetWindowPos(decoy, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }

    void endDecoys() {
        for (PROCESS_INFORMATION& helper : decoyHelpers) {
            TerminateProcess(helper.hProcess, 0);
            WaitForSingleObject(helper.hProcess, 2000);
            CloseHandle(helper.hProcess);
            CloseHandle(helper.hThread);
        }
        decoyHelpers.clear();
        helperWindows.clear();
        for (HWND decoy : decoys) {
            DestroyWindow(decoy);
        }
        decoys.clear();
    }

    void endOther() {
        if (other.hProcess) {
            TerminateProcess(other.hProcess, 0);
            WaitForSingleObject(other.hProcess, 2000);
            CloseHandle(other.hProcess);
            CloseHandle(other.hThread);
            other = {};
        }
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
    GetWindowThreadProcessId(GetForegroundWindow(), &pid);
    info.foreground = pid == GetCurrentProcessId();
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
    impl_->endOther();
    wchar_t exe[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, exe, MAX_PATH)) {
        error = lastError("GetModuleFileNameW");
        return false;
    }
    std::wstring command =
        L"\"" + std::wstring(exe) + L"\" --other-window " + std::to_wstring(GetCurrentProcessId());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    AllowSetForegroundWindow(ASFW_ANY);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &impl_->other)) {
        error = lastError("CreateProcessW");
        return false;
    }
    // Wait until the other window holds the foreground.
    for (int i = 0; i < 300; ++i) {
        pump();
        DWORD pid = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &pid);
        if (pid == impl_->other.dwProcessId) {
            return true;
        }
        Sleep(10);
    }
    error = "the other window did not take the foreground";
    return false;
}

bool GameWindow::focus(std::string&) {
    impl_->endOther();
    if (IsIconic(impl_->hwnd)) {
        ShowWindow(impl_->hwnd, SW_RESTORE);
    }
    SetForegroundWindow(impl_->hwnd);
    return true;
}

bool GameWindow::moveMouse(double x, double y, std::string& error) {
    POINT pt;
    if (!impl_->clientToScreen(x, y, pt) || !SetCursorPos(pt.x, pt.y)) {
        error = lastError("SetCursorPos");
        return false;
    }
    return true;
}

bool GameWindow::click(double x, double y, std::string& error) {
    if (!moveMouse(x, y, error)) {
        return false;
    }
    std::vector<INPUT> inputs(2);
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return sendInputs(inputs, error);
}

bool GameWindow::wheel(double x, double y, double notches, std::string& error) {
    if (!moveMouse(x, y, error)) {
        return false;
    }
    std::vector<INPUT> inputs(1);
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_WHEEL;
    inputs[0].mi.mouseData = static_cast<DWORD>(static_cast<LONG>(notches * WHEEL_DELTA));
    return sendInputs(inputs, error);
}

bool GameWindow::pressKey(std::uint32_t virtualKey, std::string& error) {
    const WORD scan = WORD(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    std::vector<INPUT> inputs = {keyInput(WORD(virtualKey), scan, 0),
                                 keyInput(WORD(virtualKey), scan, KEYEVENTF_KEYUP)};
    return sendInputs(inputs, error);
}

bool GameWindow::typeText(const std::u16string& text, std::string& error) {
    std::vector<INPUT> inputs;
    for (char16_t unit : text) {
        inputs.push_back(keyInput(0, WORD(unit), KEYEVENTF_UNICODE));
        inputs.push_back(keyInput(0, WORD(unit), KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    return sendInputs(inputs, error);
}

bool GameWindow::paste(const std::u16string& text, std::string& error) {
    if (!OpenClipboard(impl_->hwnd)) {
        error = lastError("OpenClipboard");
        return false;
    }
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (memory) {
        auto* dst = static_cast<wchar_t*>(GlobalLock(memory));
        for (size_t i = 0; i < text.size(); ++i) {
            dst[i] = wchar_t(text[i]);
        }
        dst[text.size()] = 0;
        GlobalUnlock(memory);
        if (!SetClipboardData(CF_UNICODETEXT, memory)) {
            GlobalFree(memory);
            memory = nullptr;
        }
    }
    CloseClipboard();
    if (!memory) {
        error = lastError("SetClipboardData");
        return false;
    }
    std::vector<INPUT> inputs = {keyInput(VK_CONTROL, 0, 0), keyInput('V', 0, 0),
                                 keyInput('V', 0, KEYEVENTF_KEYUP),
                                 keyInput(VK_CONTROL, 0, KEYEVENTF_KEYUP)};
    return sendInputs(inputs, error);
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
    // ImageMagick takes the whole Xvfb screen; under Wine a Unix program starts like any
    // other, with Unix paths in its arguments.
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
    std::wstring command = L"Z:\\usr\\bin\\import -window root \"" + wide(unixName) + L"\"";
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
    const std::wstring cls = wide(className);
    if (kind == "large" || kind == "class") {
        HWND hwnd = createDecoyWindow(cls, kind == "large" ? kLargeDecoy : kClassDecoy);
        if (!hwnd) {
            error = lastError("CreateWindowExW(decoy)");
            return false;
        }
        impl_->decoys.push_back(hwnd);
        impl_->raiseDecoys();
        pump();
        return true;
    }
    wchar_t exe[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, exe, MAX_PATH)) {
        error = lastError("GetModuleFileNameW");
        return false;
    }
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --decoy-window " + cls + L" " +
                           std::to_wstring(GetCurrentProcessId());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNOACTIVATE;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        error = lastError("CreateProcessW(decoy)");
        return false;
    }
    impl_->decoyHelpers.push_back(pi);
    // Wait until the helper's window is up, then keep the game in the foreground.
    ProcessWindowSearch search{pi.dwProcessId, nullptr};
    for (int i = 0; i < 500 && !search.found; ++i) {
        pump();
        EnumWindows(findProcessWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found) {
            Sleep(10);
        }
    }
    if (!search.found) {
        error = "the decoy process showed no window";
        return false;
    }
    impl_->helperWindows.push_back(search.found);
    DWORD foreground = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &foreground);
    if (foreground != GetCurrentProcessId()) {
        SetForegroundWindow(impl_->hwnd);
    }
    impl_->raiseDecoys();
    pump();
    return true;
}

void GameWindow::endHelpers() {
    impl_->endOther();
    impl_->endDecoys();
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

int runOtherWindow(unsigned long parentPid, double seconds) {
    HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, DWORD(parentPid));
    if (!parent) {
        return 1;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = otherProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kOtherClassName;
    RegisterClassExW(&wc);
    HWND hwnd =
        CreateWindowExW(WS_EX_TOPMOST, kOtherClassName, L"Another program", WS_OVERLAPPEDWINDOW,
                        200, 200, 400, 200, nullptr, nullptr, instance, nullptr);
    if (!hwnd) {
        CloseHandle(parent);
        return 1;
    }
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetActiveWindow(hwnd);
    const ULONGLONG end = GetTickCount64() + ULONGLONG(seconds * 1000);
    MSG msg;
    // Ends with the game, however the game ends: a window left holding the foreground would
    // hide the overlay of the next run on the same screen.
    while (GetTickCount64() < end && WaitForSingleObject(parent, 20) == WAIT_TIMEOUT) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                CloseHandle(parent);
                return 0;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (GetForegroundWindow() != hwnd) {
            SetForegroundWindow(hwnd);
        }
    }
    CloseHandle(parent);
    return 0;
}

int runDecoyWindow(const std::string& className, unsigned long parentPid, double seconds) {
    HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, DWORD(parentPid));
    if (!parent) {
        return 1;
    }
    HWND hwnd = createDecoyWindow(wide(className), kOtherProcessDecoy);
    if (!hwnd) {
        CloseHandle(parent);
        return 1;
    }
    const ULONGLONG end = GetTickCount64() + ULONGLONG(seconds * 1000);
    MSG msg;
    // Ends with the game, however the game ends.
    while (GetTickCount64() < end && WaitForSingleObject(parent, 20) == WAIT_TIMEOUT) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    CloseHandle(parent);
    return 0;
}

}  // namespace kmap::standin
