#include "game/input_injection_win.h"

#include <algorithm>
#include <vector>

#include "game/win_support_win.h"

namespace kmap::standin::input {

namespace {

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

INPUT mouseInput(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    return in;
}

// A move of the pointer to a client point, to go in the same SendInput batch as the button
// events. Under Wine a button event sent on its own after SetCursorPos takes the pointer's
// position as the input queue has it, and a pointer motion from the X server still pending can
// put the old position back there, so that the press lands where the last click was.
INPUT pointerAt(HWND window, double x, double y) {
    POINT pt{LONG(x), LONG(y)};
    ClientToScreen(window, &pt);
    const LONG width = std::max(GetSystemMetrics(SM_CXSCREEN), 1);
    const LONG height = std::max(GetSystemMetrics(SM_CYSCREEN), 1);
    INPUT in = mouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
    // Normalised to 0..65535, rounded up so that scaling back (x * width / 65536) gives the
    // pixel itself.
    in.mi.dx = LONG((LONGLONG(pt.x) * 65536 + width - 1) / width);
    in.mi.dy = LONG((LONGLONG(pt.y) * 65536 + height - 1) / height);
    return in;
}

}  // namespace

bool moveMouse(HWND window, double x, double y, std::string& error) {
    POINT pt{LONG(x), LONG(y)};
    if (!ClientToScreen(window, &pt) || !SetCursorPos(pt.x, pt.y)) {
        error = lastError("SetCursorPos");
        return false;
    }
    return true;
}

bool click(HWND window, double x, double y, std::string& error) {
    if (!moveMouse(window, x, y, error)) {
        return false;
    }
    std::vector<INPUT> inputs = {pointerAt(window, x, y), mouseInput(MOUSEEVENTF_LEFTDOWN),
                                 mouseInput(MOUSEEVENTF_LEFTUP)};
    return sendInputs(inputs, error);
}

bool wheel(HWND window, double x, double y, double notches, std::string& error) {
    if (!moveMouse(window, x, y, error)) {
        return false;
    }
    std::vector<INPUT> inputs = {pointerAt(window, x, y), mouseInput(MOUSEEVENTF_WHEEL)};
    inputs[1].mi.mouseData = static_cast<DWORD>(static_cast<LONG>(notches * WHEEL_DELTA));
    return sendInputs(inputs, error);
}

bool pressKey(std::uint32_t virtualKey, std::string& error) {
    const WORD scan = WORD(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    std::vector<INPUT> inputs = {keyInput(WORD(virtualKey), scan, 0),
                                 keyInput(WORD(virtualKey), scan, KEYEVENTF_KEYUP)};
    return sendInputs(inputs, error);
}

bool setKey(std::uint32_t virtualKey, bool down, std::string& error) {
    const WORD scan = WORD(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    std::vector<INPUT> inputs = {keyInput(WORD(virtualKey), scan, down ? 0 : KEYEVENTF_KEYUP)};
    return sendInputs(inputs, error);
}

bool drag(HWND window, double x1, double y1, double x2, double y2, std::string& error) {
    if (!moveMouse(window, x1, y1, error)) {
        return false;
    }
    std::vector<INPUT> inputs = {pointerAt(window, x1, y1), mouseInput(MOUSEEVENTF_LEFTDOWN)};
    if (!sendInputs(inputs, error)) {
        return false;
    }
    // Each step is its own message, with a pause for the overlay's message pump, so that the
    // drag is seen as a series of moves and not only its end.
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        Sleep(30);
        const double t = double(i) / kSteps;
        if (!moveMouse(window, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, error)) {
            break;
        }
    }
    // Held at the end long enough for the overlay to draw a frame at the last point.
    Sleep(300);
    inputs = {pointerAt(window, x2, y2), mouseInput(MOUSEEVENTF_LEFTUP)};
    return sendInputs(inputs, error) && error.empty();
}

bool typeText(const std::u16string& text, std::string& error) {
    std::vector<INPUT> inputs;
    for (char16_t unit : text) {
        inputs.push_back(keyInput(0, WORD(unit), KEYEVENTF_UNICODE));
        inputs.push_back(keyInput(0, WORD(unit), KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    return sendInputs(inputs, error);
}

bool paste(HWND window, const std::u16string& text, std::string& error) {
    if (!OpenClipboard(window)) {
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

}  // namespace kmap::standin::input
