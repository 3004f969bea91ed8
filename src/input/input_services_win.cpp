#include <windows.h>

#include "input/input_services.h"

namespace kmap {

namespace {

struct WindowsInputServices final : InputServices {
    bool keyDown(uint32_t virtualKey) override {
        return (static_cast<uint16_t>(GetAsyncKeyState(static_cast<int>(virtualKey))) & 0x8000u) !=
               0;
    }

    bool controlHeld() override { return GetKeyState(VK_CONTROL) < 0; }

    bool cursorPosition(int32_t& x, int32_t& y) override {
        POINT point{};
        if (!GetCursorPos(&point)) {
            return false;
        }
        x = point.x;
        y = point.y;
        return true;
    }

    bool screenToClient(void* window, int32_t& x, int32_t& y) override {
        POINT point{x, y};
        if (window == nullptr || !ScreenToClient(static_cast<HWND>(window), &point)) {
            return false;
        }
        x = point.x;
        y = point.y;
        return true;
    }

    bool foregroundInProcess() override {
        HWND foreground = GetForegroundWindow();
        if (foreground == nullptr) {
            return false;
        }
        DWORD processId = 0;
        GetWindowThreadProcessId(foreground, &processId);
        return processId == GetCurrentProcessId();
    }

    bool clipboardText(std::u16string& text) override {
        text.clear();
        if (!OpenClipboard(nullptr)) {
            return false;
        }
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
            if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data));
                units != nullptr) {
                // The data ends at its terminating zero or at the end of the block, whichever
                // comes first: a block without a zero must not be read past.
                const size_t limit = GlobalSize(data) / sizeof(wchar_t);
                for (size_t i = 0; i < limit && units[i] != L'\0'; ++i) {
                    text.push_back(static_cast<char16_t>(units[i]));
                }
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return true;
    }
};

}  // namespace

InputServices& platformInputServices() {
    // A plain static, not a leaked heap object: the plug-in can be unloaded, and the object
    // holds no state whose destruction could matter.
    static WindowsInputServices services;
    return services;
}

}  // namespace kmap
