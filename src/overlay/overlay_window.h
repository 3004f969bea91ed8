#pragma once
// The overlay: one object for the life of the plug-in module that owns the overlay thread, its
// window over the game, the graphics device stack, the icon atlases, the map camera reader and
// all overlay-side data and UI state.
//
// Threads: `start` runs on the host's script thread; `stop` runs from the module's detach
// handler or the destructor, never from the overlay thread. After `start` only the overlay
// thread touches the overlay's data.

#include <atomic>
#include <filesystem>
#include <thread>

namespace kmap {

struct GameBridge;

class OverlayWindow {
public:
    OverlayWindow() = default;
    ~OverlayWindow();
    OverlayWindow(const OverlayWindow&) = delete;
    OverlayWindow& operator=(const OverlayWindow&) = delete;

    // Loads the settings and the interface texts on the calling thread, then starts the overlay
    // thread. A second call while running does nothing. `bridge` may be null: every step that
    // needs the game is then skipped.
    void start(void* moduleHandle, const std::filesystem::path& dataFolder, GameBridge* bridge);

    // Ends the overlay thread. `detach` is true while the module is being unloaded: then the
    // call waits at most about half a second and leaves a thread that has not finished
    // detached. Otherwise it joins. Does nothing when not running.
    void stop(bool detach);

    // The window procedure's WM_CLOSE: the frame loop ends at its next check.
    void windowClosing() { running.store(false); }

private:
    void* moduleHandle = nullptr;
    GameBridge* bridge = nullptr;
    std::filesystem::path dataFolder;
    std::atomic<bool> running{false};
    std::atomic<bool> threadExited{true};
    std::thread thread;
};

// The single instance, constructed during the module's static initialisation.
OverlayWindow& overlayWindow();

}  // namespace kmap
