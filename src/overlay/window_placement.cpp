#include "overlay/window_placement.h"

#include <algorithm>
#include <string_view>

namespace kmap {

namespace {

bool equalsIgnoringCase(std::u16string_view text, std::u16string_view wanted) {
    if (text.size() != wanted.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t a = text[i];
        char16_t b = wanted[i];
        if (a >= u'A' && a <= u'Z') {
            a = static_cast<char16_t>(a - u'A' + u'a');
        }
        if (b >= u'A' && b <= u'Z') {
            b = static_cast<char16_t>(b - u'A' + u'a');
        }
        if (a != b) {
            return false;
        }
    }
    return true;
}

}  // namespace

WindowHandle chooseGameWindow(const std::vector<TopLevelWindow>& windows, uint32_t processId,
                              WindowHandle overlayWindow) {
    WindowHandle bestFallback = nullptr;
    int64_t bestArea = 0;
    for (const TopLevelWindow& window : windows) {
        if (window.handle == overlayWindow || !window.visible) {
            continue;
        }
        if (window.processId != processId) {
            continue;
        }
        if (equalsIgnoringCase(window.className, u"sgaWindowClass")) {
            return window.handle;
        }
        const std::u16string_view className = window.className;
        if (className.find(u"ViceHook") != std::u16string_view::npos ||
            className.find(u"Karvona") != std::u16string_view::npos) {
            continue;
        }
        if (!window.clientRectKnown) {
            continue;
        }
        const int64_t area = static_cast<int64_t>(window.clientWidth) * window.clientHeight;
        if (area > bestArea && window.clientWidth >= 640 && window.clientHeight >= 360) {
            bestFallback = window.handle;
            bestArea = area;
        }
    }
    return bestFallback;
}

namespace {

bool overlayWanted(const TrackingState& state, bool menuOpen) {
    return state.mapOpen || menuOpen || state.showNearbyHud || state.routeOn || state.toastShowing;
}

}  // namespace

bool trackingNeedsSample(const TrackingState& state) {
    return state.visible || overlayWanted(state, state.menuOpen);
}

TrackingDecision decideTracking(const GameWindowSample& sample, const TrackingState& state) {
    TrackingDecision decision;
    // The plug-in lives in the game's process, so the overlay in the foreground counts too.
    // While the foreground is between two windows nothing changes: hiding the overlay then, as
    // the menu hands the foreground to the game, left the pins away for seconds under Wine.
    const bool inFront =
        sample.foregroundInProcess || (sample.foregroundSwitching && state.visible);
    const bool active = inFront && !sample.minimised;
    decision.closeMenu = !active && state.menuOpen;
    const bool menuOpen = state.menuOpen && !decision.closeMenu;
    const bool wanted = overlayWanted(state, menuOpen);
    const bool show = active && wanted;
    decision.visible = show;
    if (show != state.visible) {
        decision.changeVisibility = true;
        decision.show = !show      ? ShowCommand::Hide
                        : menuOpen ? ShowCommand::Show
                                   : ShowCommand::ShowNoActivate;
    }
    if (!show || !sample.clientKnown) {
        return decision;
    }
    decision.x = sample.clientLeft;
    decision.y = sample.clientTop;
    decision.width = std::max(sample.clientRight - sample.clientLeft, 64);
    decision.height = std::max(sample.clientBottom - sample.clientTop, 64);
    decision.move = !sample.overlayRectKnown || sample.overlayLeft != decision.x ||
                    sample.overlayTop != decision.y || sample.overlayWidth != decision.width ||
                    sample.overlayHeight != decision.height;
    const uint32_t dpi = sample.overlayDpi;
    const bool dpiChanged = dpi >= 72 && dpi <= 384 && static_cast<float>(dpi) != state.dpi;
    decision.resize =
        decision.width != state.width || decision.height != state.height || dpiChanged;
    return decision;
}

WindowHandle foregroundOnMenuClose(WindowHandle foreground, WindowHandle overlay,
                                   WindowHandle game) {
    return overlay != nullptr && foreground == overlay ? game : nullptr;
}

}  // namespace kmap
