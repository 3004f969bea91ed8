#include "game/helper_windows_win.h"

#include "game/game_window.h"
#include "game/win_support_win.h"

namespace kmap::standin {

namespace {

constexpr wchar_t kOtherClassName[] = L"KarvonaStandinOtherWindow";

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

LRESULT CALLBACK otherProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// This program started again with `arguments` (after its path).
bool startHelper(const std::wstring& arguments, const STARTUPINFOW& startup,
                 PROCESS_INFORMATION& process, const char* what, std::string& error) {
    wchar_t exe[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, exe, MAX_PATH)) {
        error = lastError("GetModuleFileNameW");
        return false;
    }
    std::wstring command = L"\"" + std::wstring(exe) + L"\" " + arguments;
    STARTUPINFOW si = startup;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &process)) {
        error = lastError(what);
        return false;
    }
    return true;
}

void endProcess(PROCESS_INFORMATION& process) {
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 2000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};
}

}  // namespace

bool HelperWindows::defocus(const std::function<void()>& pump, std::string& error) {
    endOther();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    AllowSetForegroundWindow(ASFW_ANY);
    if (!startHelper(L"--other-window " + std::to_wstring(GetCurrentProcessId()), si, other_,
                     "CreateProcessW", error)) {
        return false;
    }
    // Wait until the other window holds the foreground.
    for (int i = 0; i < 300; ++i) {
        pump();
        DWORD pid = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &pid);
        if (pid == other_.dwProcessId) {
            return true;
        }
        Sleep(10);
    }
    error = "the other window did not take the foreground";
    return false;
}

bool HelperWindows::openDecoy(HWND game, const std::string& kind, const std::string& className,
                              const std::function<void()>& pump, std::string& error) {
    const std::wstring cls = wide(className);
    if (kind == "large" || kind == "class") {
        HWND hwnd = createDecoyWindow(cls, kind == "large" ? kLargeDecoy : kClassDecoy);
        if (!hwnd) {
            error = lastError("CreateWindowExW(decoy)");
            return false;
        }
        decoys_.push_back(hwnd);
        raiseDecoys();
        pump();
        return true;
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNOACTIVATE;
    PROCESS_INFORMATION pi{};
    if (!startHelper(L"--decoy-window " + cls + L" " + std::to_wstring(GetCurrentProcessId()), si,
                     pi, "CreateProcessW(decoy)", error)) {
        return false;
    }
    decoyHelpers_.push_back(pi);
    // Wait until the helper's window is up, then keep the game in the foreground.
    HWND found = nullptr;
    for (int i = 0; i < 500 && !found; ++i) {
        pump();
        found = findProcessWindow(pi.dwProcessId, nullptr, true);
        if (!found) {
            Sleep(10);
        }
    }
    if (!found) {
        error = "the decoy process showed no window";
        return false;
    }
    helperWindows_.push_back(found);
    DWORD foreground = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &foreground);
    if (foreground != GetCurrentProcessId()) {
        SetForegroundWindow(game);
    }
    raiseDecoys();
    pump();
    return true;
}

void HelperWindows::raiseDecoys() {
    std::vector<HWND> all = decoys_;
    all.insert(all.end(), helperWindows_.begin(), helperWindows_.end());
    for (HWND decoy : all) {
        SetWindowPos(decoy, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void HelperWindows::endDecoys() {
    for (PROCESS_INFORMATION& helper : decoyHelpers_) {
        endProcess(helper);
    }
    decoyHelpers_.clear();
    helperWindows_.clear();
    for (HWND decoy : decoys_) {
        DestroyWindow(decoy);
    }
    decoys_.clear();
}

void HelperWindows::endOther() {
    if (other_.hProcess) {
        endProcess(other_);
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
