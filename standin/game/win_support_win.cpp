#include "game/win_support_win.h"

namespace kmap::standin {

namespace {

struct WindowSearch {
    DWORD pid;
    const wchar_t* className;
    bool visibleOnly;
    HWND found;
};

BOOL CALLBACK matchWindow(HWND hwnd, LPARAM lp) {
    auto* search = reinterpret_cast<WindowSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != search->pid || (search->visibleOnly && !IsWindowVisible(hwnd))) {
        return TRUE;
    }
    if (search->className) {
        wchar_t className[256];
        if (GetClassNameW(hwnd, className, 256) <= 0 ||
            lstrcmpW(className, search->className) != 0) {
            return TRUE;
        }
    }
    search->found = hwnd;
    return FALSE;
}

}  // namespace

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

HWND findProcessWindow(DWORD pid, const wchar_t* className, bool visibleOnly) {
    WindowSearch search{pid, className, visibleOnly, nullptr};
    EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace kmap::standin
