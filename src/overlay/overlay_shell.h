#pragma once
// The overlay's operating-system shell: window, messages, window search samples, the graphics
// device stack, the drawing resources and the icon atlases. On Windows these are Win32,
// Direct3D 11, DXGI, DirectComposition (or a layered window), Direct2D, DirectWrite and WIC; on
// Linux a headless shell stands in: no window and no device, frames are filled but not shown.
//
// The shell only samples and applies; every decision is made by the portable overlay code.
// Overlay thread only, except makeOverlayShell/the deleter (owner's thread) and postClose (any
// thread).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kmap {

class DrawList;
class OverlayWindow;

using WindowHandle = void*;

// One top-level window as the game window search sees it.
struct TopLevelWindow {
    WindowHandle handle = nullptr;
    uint32_t processId = 0;
    bool visible = false;
    std::u16string className;
    bool clientRectKnown = false;
    int clientWidth = 0;
    int clientHeight = 0;
};

// What placing the overlay over the game window needs to know, sampled once per frame.
struct GameWindowSample {
    bool foregroundInProcess = false;  // the foreground window belongs to this process
    // No window is in the foreground: a switch is under way (the foreground handed from the
    // overlay to the game window takes a moment under Wine).
    bool foregroundSwitching = false;
    bool minimised = false;
    bool clientKnown = false;  // client rectangle read and converted to screen coordinates
    int clientLeft = 0;
    int clientTop = 0;
    int clientRight = 0;
    int clientBottom = 0;
    bool overlayRectKnown = false;  // the overlay window's own rectangle
    int overlayLeft = 0;
    int overlayTop = 0;
    int overlayWidth = 0;
    int overlayHeight = 0;
    uint32_t overlayDpi = 0;  // as the system reports it for the overlay window, unchecked
};

enum class ShowCommand { Show, ShowNoActivate, Hide };

enum class FrameResult { Presented, DeviceLost, Failed };

// The device stack's current figures.
struct DeviceInfo {
    int width = 1280;
    int height = 720;
    float dpi = 96.0f;
    bool waitable = false;              // a frame-latency waitable object exists
    bool canDraw = false;               // a drawing context and a presentation target exist
    const char* presentation = "none";  // "composition", "layered" or "headless"
};

struct OverlayShell;
struct OverlayShellDeleter {
    void operator()(OverlayShell* shell) const;
};
using OverlayShellPtr = std::unique_ptr<OverlayShell, OverlayShellDeleter>;
OverlayShellPtr makeOverlayShell();

namespace shell {

// Per-monitor DPI awareness and a single-threaded COM apartment for the calling thread.
void enterOverlayThread();
void leaveOverlayThread();

uint32_t currentProcessId();
bool isVisibleWindow(WindowHandle window);
bool isWindow(WindowHandle window);
// Every top-level window in enumeration order (storage of `out` is reused).
void listTopLevelWindows(std::vector<TopLevelWindow>& out);
void sampleGameWindow(const OverlayShell& shell, WindowHandle game, GameWindowSample& out);

// Registers "KarvonaNativeMapOverlayWndClass"; logs and returns false on failure.
bool registerOverlayClass(OverlayShell& shell, void* moduleHandle);
// Creates the hidden, click-through overlay window; `owner` receives its messages.
bool createOverlayWindow(OverlayShell& shell, void* moduleHandle, int width, int height,
                         OverlayWindow* owner);
WindowHandle overlayWindowHandle(const OverlayShell& shell);
void destroyOverlayWindow(OverlayShell& shell);
void unregisterOverlayClass(OverlayShell& shell, void* moduleHandle);
// Posts WM_CLOSE to the overlay window (null: nothing). Any thread.
void postClose(WindowHandle overlayWindow);

// Where there is no composition presentation, the layered frames are drawn by the CPU renderer
// without any graphics device, or by Direct2D when `direct2d` (for comparison). Takes effect
// at the next createDevice.
void setLayeredDirect2d(OverlayShell& shell, bool direct2d);
// The display's refresh rate in Hz, 60 when it is not known.
double displayRefreshHz(const OverlayShell& shell);

// The graphics device stack. createDevice builds everything anew (releasing first) and loads
// the icon atlases and the drawing resources, whose failure does not fail it.
bool createDevice(OverlayShell& shell, int width, int height,
                  const std::filesystem::path& dataFolder);
bool resizeTarget(OverlayShell& shell, int width, int height);
void releaseDevice(OverlayShell& shell);
DeviceInfo deviceInfo(const OverlayShell& shell);
// Which icon atlases exist on the current device: bit 0 Gamersky, bit 1 MapGenie.
unsigned atlasMask(const OverlayShell& shell);

// Waits at most 50 ms on the frame-latency object when one exists and no frame is pending.
void waitForFrame(OverlayShell& shell);
// Dispatches every queued message of the thread; false once WM_QUIT was seen.
bool pumpMessages();
// Clears to transparent, replays the list and presents it.
FrameResult drawAndPresent(OverlayShell& shell, const DrawList& list);
// True when presenting does not wait for the display (the frame loop then paces itself).
bool presentationNeedsPacing(const OverlayShell& shell);
// False when the last drawAndPresent showed nothing new (its frame equalled the one shown):
// the next frame's start then need not be precise.
bool lastFrameChanged(const OverlayShell& shell);

void showOverlay(OverlayShell& shell, ShowCommand command);
void placeOverlay(OverlayShell& shell, int x, int y, int width, int height);
// Interactive: takes input and the foreground. Click-through: passes input on, never activates,
// and hands the foreground to `handTo` when that is set and still a window (null: leaves the
// foreground where it is).
void setInteractiveStyle(OverlayShell& shell, bool interactive, WindowHandle handTo);
// The foreground window (headless: the overlay while it is interactive, else the game).
WindowHandle foregroundWindow(const OverlayShell& shell);

// The cursor in the game window's client coordinates (screen coordinates without a window).
bool cursorPosition(WindowHandle game, long& x, long& y);

// The last presented frame as premultiplied BGRA pixels, top row first (layered and headless
// presentation keep it; composition does not). For diagnostics and tests.
bool lastFramePixels(const OverlayShell& shell, std::vector<uint32_t>& pixels, int& width,
                     int& height);

}  // namespace shell
}  // namespace kmap
