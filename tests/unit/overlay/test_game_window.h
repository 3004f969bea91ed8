#pragma once
// A stand-in for the game's window inside a test process: on Windows a visible top-level window
// of class "sgaWindowClass" with its own message thread; elsewhere nothing (the headless shell
// has its own).

namespace kmap::test {

class TestGameWindow {
public:
    // Creates and shows the window with this client size; false when there is no window
    // system (the native build).
    bool create(int clientWidth, int clientHeight);
    void destroy();
    ~TestGameWindow() { destroy(); }

private:
    void* thread = nullptr;
    void* window = nullptr;
};

}  // namespace kmap::test
