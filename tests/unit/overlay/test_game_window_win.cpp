#include <windows.h>

#include <atomic>
#include <thread>

#include "test_game_window.h"

namespace kmap::test {

namespace {

struct WindowThread {
    std::thread thread;
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> failed{false};
};

LRESULT CALLBACK gameWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool TestGameWindow::create(int clientWidth, int clientHeight) {
    auto* state = new WindowThread();
    state->thread = std::thread([state, clientWidth, clientHeight] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = gameWindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"sgaWindowClass";
        RegisterClassExW(&windowClass);
        RECT rect = {0, 0, clientWidth, clientHeight};
        AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
        HWND window = CreateWindowExW(0, L"sgaWindowClass", L"test game", WS_OVERLAPPEDWINDOW, 40,
                                      30, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window == nullptr) {
            state->failed = true;
            return;
        }
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        state->window = window;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    });
    while (state->window.load() == nullptr && !state->failed.load()) {
        Sleep(5);
    }
    thread = state;
    window = state->window.load();
    return window != nullptr;
}

void TestGameWindow::destroy() {
    auto* state = static_cast<WindowThread*>(thread);
    if (state == nullptr) {
        return;
    }
    if (window != nullptr) {
        PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
    }
    state->thread.join();
    delete state;
    thread = nullptr;
    window = nullptr;
}

}  // namespace kmap::test
