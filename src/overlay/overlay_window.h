#pragma once
// The overlay: one object for the life of the plug-in module that owns the overlay thread, its
// window over the game, the graphics device stack, the icon atlases, the map camera reader and
// all overlay-side data and UI state.
//
// Threads: `start` runs on the host's script thread; `stop` runs from the module's detach
// handler or the destructor, never from the overlay thread. After `start` only the overlay
// thread touches the overlay's data: the script thread has its copy of the settings it uses
// (published through the bridge by `start`), the keyboard callback the key codes in
// keyBindings().

#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

#include "overlay/game_sync.h"
#include "overlay/minimap_targets.h"
#include "input/overlay_input.h"
#include "input/window_event.h"
#include "mapcam/map_view.h"
#include "mapcam/native_map_cam.h"
#include "overlay/cursor_probe.h"
#include "overlay/frame_pacing.h"
#include "overlay/overlay_shell.h"
#include "platform/plugin_thread.h"
#include "platform/clock.h"
#include "ui/overlay_state.h"

namespace kmap {

struct GameBridge;

class OverlayWindow {
public:
    OverlayWindow();
    ~OverlayWindow();
    OverlayWindow(const OverlayWindow&) = delete;
    OverlayWindow& operator=(const OverlayWindow&) = delete;

    // Loads the settings and the interface texts on the calling thread, then starts the overlay
    // thread. A second call while running does nothing. `bridge` may be null: every step that
    // needs the game is then skipped. When the thread cannot be created the call logs it and
    // the overlay stays stopped.
    void start(void* moduleHandle, const std::filesystem::path& dataFolder, GameBridge* bridge);

    // Ends the overlay thread. `detach` is true while the module is being unloaded (under the
    // loader lock): then the call waits at most kUnloadWaitMs for the thread's work to end and
    // gives up a thread that has not (platform/plugin_thread.h); false then, and this object
    // and everything the thread uses must stay alive. Otherwise it joins. A thread that already
    // ended on its own (its window got WM_CLOSE or WM_QUIT) is let go the same way. True when
    // there is no thread.
    bool stop(bool detach);

    // The bound of an unload's wait for the overlay thread; the wait ends when the thread
    // reports its end (about 0.1 s). Under Wine each hiding of a window that has been the
    // active one (the overlay's, after the menu was open) waits 2 s for a window manager to
    // confirm it, the whole 2 s on a bare X server, and the shutdown may hide it twice.
    static constexpr uint32_t kUnloadWaitMs = 5000;
    // The bound while the thread creates its device stack: the creation loads libraries, which
    // waits for the loader lock that the unload holds, so a longer wait would only freeze the
    // game.
    static constexpr uint32_t kUnloadWaitCreatingMs = 250;

    // The window procedure's WM_CLOSE: the frame loop ends at its next check.
    void windowClosing() { running_.store(false); }

    // Menu open (the overlay takes input and the foreground) or closed (click-through).
    // Overlay thread.
    void setInteractive(bool on);

    // The window procedure's mouse, key and text messages, handed to the input code; the reply
    // says whether the default processing follows and what happens to the mouse capture.
    // Overlay thread.
    WindowEventReply windowInput(const WindowEvent& event);

    bool threadHasExited() const { return threadExited_.load(); }

private:
    // The thread's body: an error inside is logged, makes the plug-in inert and still closes
    // the window and sets threadExited_ (core/fault_barrier.h).
    void threadMain();
    static void threadBody(void* overlay);
    void runThread();
    // Start-up steps before the window exists; false when the thread is to end.
    bool loadData();
    bool createWindowAndDevice();
    void frameLoop();
    void runFrame(double nowSeconds, double dt);
    // Gives the game its input (and its foreground, when the overlay holds it) back and releases
    // the device, window and class; safe to call twice.
    void shutdown();
    void endThread();
    WindowHandle findGameWindow();
    void trackGameWindow();
    void restoreClickThrough();
    // The window to hand the foreground to as the menu closes, or null.
    WindowHandle foregroundOnMenuClose() const;

    void* moduleHandle_ = nullptr;
    GameBridge* bridge_ = nullptr;
    std::atomic<WindowHandle> window_{nullptr};
    WindowHandle gameWindow_ = nullptr;
    bool visible_ = false;
    double nextClosedMapPoll_ = 0.0;  // steady seconds; read every frame while open or shown

    OverlayShellPtr shell_;
    OverlayState state_;
    OverlayInput input_;
    NativeMapCam mapCam_;
    GameSync gameSync_;
    CursorProbe cursorProbe_;
    ProjectionSizeDetector projectionDetector_;
    ProjectionLog projectionLog_;
    FramePacer pacer_;
    platform::DeadlineSleeper sleeper_;
    MinimapTargets minimapTargets_;
    std::vector<TopLevelWindow> windowList_;

    std::atomic<bool> running_{false};
    std::atomic<bool> threadExited_{true};
    std::atomic<bool> creatingDevice_{false};
    platform::PluginThread thread_;
};

// The single instance, made on first use. It is no static object: a thread that an unload had
// to give up still uses it after the module's static destructors have run. An unload that
// stopped every thread destroys it (its stop hook, installed by the instance's start).
OverlayWindow& overlayWindow();

}  // namespace kmap
