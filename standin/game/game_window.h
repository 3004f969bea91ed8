#pragma once

// The stand-in game's window. On Windows a real top-level window of class "sgaWindowClass"
// that paints the map list with GDI and takes injected input; elsewhere a headless record of
// the same state (size, minimised, foreground) so that scenarios run unchanged.
//
// Thread use: the thread that called create, only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "game/map_painter.h"

namespace kmap::standin {

struct GameWindowInfo {
    bool exists = false;
    bool minimized = false;
    bool foreground = false;  // a window of this process is the foreground window
    int clientWidth = 0, clientHeight = 0;
    bool gameInFront = false;  // the game window itself is (headless: as `foreground`)
    // Left-button presses the game window received (Windows; headless 0): what a click-through
    // overlay passed on.
    int leftButtonPresses = 0;
    // The game window was activated after the last `defocus` had given the foreground to
    // another program (Windows; headless false): something took it back from that program.
    bool activatedSinceDefocus = false;
    // The plug-in's overlay window was hidden in a game frame since the last `click`
    // (Windows; headless false).
    bool overlayHiddenSinceClick = false;
};

class GameWindow {
public:
    GameWindow();
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // False (with a reason) when the window cannot be created.
    bool create(int clientWidth, int clientHeight, std::string& error);
    bool headless() const;
    void pump();                          // dispatches pending window messages
    bool closeRequested() const;          // the user closed the window
    void present(const MapPaint& paint);  // paints (kept as the last paint when headless)
    const MapPaint& lastPaint() const;
    GameWindowInfo info() const;

    // Each returns false with a reason where the platform has no such thing.
    bool minimize(std::string& error);
    bool restore(std::string& error);
    bool resize(int clientWidth, int clientHeight, std::string& error);
    bool defocus(std::string& error);  // another process's window takes the foreground
    bool focus(std::string& error);    // the game takes it back
    bool click(double x, double y, std::string& error);  // client pixels, left button
    bool moveMouse(double x, double y, std::string& error);
    // The mouse to client pixel (x, y), then the wheel turned by `notches` (positive: away
    // from the user, which scrolls up).
    bool wheel(double x, double y, double notches, std::string& error);
    bool pressKey(std::uint32_t virtualKey, std::string& error);  // the physical key path
    // The physical key pressed (down) or released (up) alone, so that it can be held.
    bool setKey(std::uint32_t virtualKey, bool down, std::string& error);
    // Left button down at client pixel (x1, y1), the mouse moved to (x2, y2) in a few steps,
    // then the button released there.
    bool drag(double x1, double y1, double x2, double y2, std::string& error);
    bool typeText(const std::u16string& text, std::string& error);
    bool paste(const std::u16string& text, std::string& error);  // clipboard, then Ctrl+V
    // A screenshot's wait for the plug-in's overlay to show what the steps before it changed
    // (docs/scenarios.md; Windows: overlay_wait_win.h). beginOverlayWait starts it; the next
    // pump() marks the game frame that carried the changes; overlayWaitDone is true once the
    // overlay shows them, or when there is no overlay window to wait for (none yet, closed,
    // not under Wine, headless).
    void beginOverlayWait();
    bool overlayWaitDone();

    // A PNG of the game window's client area as the screen shows it, with the overlay over it
    // (Windows; the part on the screen of a window partly beyond it), or a text account of the last
    // paint (headless, written beside it as .txt). Returns the file written. The window keeps
    // repainting while the picture is taken, so the screen never shows what an overlay frame left
    // behind.
    bool screenshot(const std::filesystem::path& pngPath, std::filesystem::path& written,
                    std::string& error);

    // A decoy for the overlay's search of the game window, black and never active, beside the
    // game's client area and above the game window in the z-order: `other_process` a window
    // of `className` in a helper process, `large` a window of `className` in this process
    // with a client area larger than the game's, `class` a window of `className` in this
    // process.
    bool openDecoy(const std::string& kind, const std::string& className, std::string& error);
    // Ends the helper processes (decoys, the other window) and closes the decoy windows.
    void endHelpers();

    void destroy();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The helper mode of the program (`--other-window PARENT_PID`): a window of another process
// that takes the foreground and keeps it until it is ended or the parent process ends (at most
// `seconds`).
int runOtherWindow(unsigned long parentPid, double seconds);

// The helper mode `--decoy-window CLASS PARENT_PID`: a visible window of that class that stays
// until the parent process ends (at most `seconds`).
int runDecoyWindow(const std::string& className, unsigned long parentPid, double seconds);

}  // namespace kmap::standin
