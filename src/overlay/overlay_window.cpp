#include "overlay/overlay_window.h"

#include "platform/clock.h"

namespace kmap {

namespace {
OverlayWindow theOverlayWindow;
}  // namespace

OverlayWindow& overlayWindow() {
    return theOverlayWindow;
}

OverlayWindow::~OverlayWindow() {
    stop(false);
}

void OverlayWindow::start(void* module, const std::filesystem::path& folder,
                          GameBridge* gameBridge) {
    if (running.exchange(true)) {
        return;
    }
    moduleHandle = module;
    bridge = gameBridge;
    dataFolder = folder;
    // The overlay thread is started once the settings, the texts and the window shell exist.
}

void OverlayWindow::stop(bool detach) {
    if (!running.exchange(false)) {
        return;
    }
    if (detach) {
        for (int poll = 0; poll < 100 && !threadExited.load(); ++poll) {
            platform::sleepMilliseconds(5);
        }
        if (thread.joinable()) {
            thread.detach();
        }
    } else if (thread.joinable()) {
        thread.join();
    }
    thread = std::thread();
}

}  // namespace kmap
