#include "input/overlay_input.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/menu_list.h"
#include "model/view_geometry.h"
#include "ui/cluster_layer.h"
#include "ui/primitives.h"
#include "model/note_typing.h"
#include "ui/menu_panel.h"

namespace kmap {

namespace {

constexpr uint32_t kKeyC = 'C';
constexpr uint32_t kKeyE = 'E';
constexpr uint32_t kKeyF = 'F';
constexpr uint32_t kKeyG = 'G';
constexpr uint32_t kKeyH = 'H';
constexpr uint32_t kKeyV = 'V';

bool mapReady(const OverlayState& state) {
    return state.mapView.open && !state.menuOpen;
}

CommandId nextSourceCommand(const OverlayState& state) {
    const int32_t next = (static_cast<int32_t>(state.settings.source) + 1) % 3;
    return static_cast<CommandId>(static_cast<int32_t>(CommandId::SourceGamersky) + next);
}

void setHovered(OverlayState& state, MarkerRef hovered) {
    if (!(hovered == state.hovered)) {
        state.hovered = hovered;
        state.cardScroll = 0.0f;
    }
}

bool appendSearchUnit(OverlayState& state, char16_t unit) {
    if (unit < 32 || unit == 127 || state.searchText.size() >= kSearchTextLimit) {
        return false;
    }
    state.searchText.push_back(unit);
    return true;
}

void searchEdited(OverlayState& state) {
    state.searchDirty = true;
    state.menuScroll = 0.0f;
}

// A clicked cluster's markers become the Search tab's list (until the search text changes).
void listClusterInSearch(OverlayState& state, int32_t index) {
    const ClusterCache& cache = state.clusters;
    const PinCluster& cluster = cache.clusters[static_cast<size_t>(index)];
    state.searchResults.assign(cache.members.begin() + cluster.firstMember,
                               cache.members.begin() + cluster.firstMember + cluster.memberCount);
    state.searchText.clear();
    state.searchDirty = false;
    state.searchActive = false;
    state.menuTab = MenuTab::Search;
    state.menuScroll = 0.0f;
    state.selectedRow = 0;
}

// What a key is bound to outside the menu: the polled key (none for Tab, which only the
// callback reports) and the action whose cool-downs keep one press from acting twice.
struct KeyBinding {
    int polledKey;  // OverlayInput::PolledKey, or -1
    uint32_t code;
    KeyAction action;
};

std::array<KeyBinding, 8> keyBindingsOf(const Settings& settings) {
    return {{
        {OverlayInput::MenuKey, settings.menuKeyCode, MenuAction},
        {OverlayInput::ToggleKey, settings.overlayToggleKeyCode, ToggleAction},
        {OverlayInput::CollectKey, settings.quickCollectKeyCode, CollectAction},
        {OverlayInput::TeleportKey, settings.quickTeleportKeyCode, TeleportAction},
        {OverlayInput::DelayDownKey, kKeyOpenBracket, DelayAction},
        {OverlayInput::DelayUpKey, kKeyCloseBracket, DelayAction},
        {OverlayInput::RouteKey, settings.routeKeyCode, RouteAction},
        {-1, kKeyTab, SourceAction},
    }};
}

}  // namespace

MarkerRef pickPin(const OverlayState& state, float x, float y, float radius, MarkerRef previous) {
    MarkerRef best{0, -1};
    float bestDistance2 = radius * radius;
    const float keepRadius2 = (radius + 4.0f) * (radius + 4.0f);
    float previousDistance2 = keepRadius2;
    for (const PinHit& pin : state.pinHits) {
        const float dx = pin.x - x;
        const float dy = pin.y - y;
        const float d2 = dx * dx + dy * dy;
        const MarkerRef ref{static_cast<int32_t>(pin.source), pin.index};
        if (ref == previous) {
            previousDistance2 = std::min(previousDistance2, d2);
        }
        if (d2 < bestDistance2) {
            best = ref;
            bestDistance2 = d2;
        }
    }
    if (previousDistance2 < keepRadius2 &&
        (best.index < 0 || std::sqrt(bestDistance2) + 3.0f >= std::sqrt(previousDistance2))) {
        return previous;
    }
    return best;
}

void KeyCooldowns::step(double dt) {
    for (size_t i = 0; i < left.size(); ++i) {
        if (skipped[i] > 0) {
            --skipped[i];
        } else {
            left[i] = std::max(left[i] - dt, 0.0);
        }
    }
}

void OverlayInput::frame(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                         void* gameWindow, float dpi, double dt) {
    state.clockSeconds += dt;
    state.toastTimeLeft = std::max(state.toastTimeLeft - dt, 0.0);
    // A key's character message comes in the same pump as the key's own.
    skipNextChar = false;
    cooldowns.step(dt);
    flagCooldowns.step(dt);
    windowCooldowns.step(dt);
    takeBridgeFlags(state, bridge, player);

    const bool foreground = services->foregroundInProcess();
    if (trackerDragging && !state.menuOpen) {
        endDrag(state);
    }

    if (foreground && state.mapView.open && state.settings.overlay_enabled && !state.menuOpen &&
        gameWindow != nullptr) {
        updatePointer(state, gameWindow, dpi);
    } else if (!state.mapView.open) {
        state.hovered = MarkerRef{0, -1};
        mapCursorMode = false;
        haveMousePosition = false;
    }

    if (foreground && !state.menuOpen) {
        pollKeys(state, bridge, player);
    } else if (foreground) {
        // A key still held when the menu closes is no new press.
        followKeys(state.settings);
    } else {
        latches.fill(false);
    }
}

void OverlayInput::takeBridgeFlags(OverlayState& state, GameBridge& bridge,
                                   const PlayerState& player) {
    // Every flag is taken every frame: one raised while its action cannot run is dropped
    // rather than acted on later, when the player no longer expects it.
    // A flag within the cool-down of a polled press is that press again.
    auto take = [&](Action action) {
        if (!flagCooldowns.ready(action)) {
            return false;
        }
        cooldowns.start(action);
        return true;
    };
    if (bridge.menuKeyPressed.exchange(false) && take(MenuAction)) {
        setMenuOpen(!state.menuOpen);
    }
    if (bridge.toggleKeyPressed.exchange(false) && take(ToggleAction)) {
        runCommand(state, bridge, player, CommandId::OverlayEnabled);
    }
    if (bridge.collectKeyPressed.exchange(false) && mapReady(state) && take(CollectAction)) {
        toggleCollectedSelected(state);
    }
    if (bridge.teleportKeyPressed.exchange(false) && mapReady(state) && take(TeleportAction)) {
        teleportSelected(state, bridge);
    }
    if (bridge.routeKeyPressed.exchange(false) && !state.menuOpen && take(RouteAction)) {
        toggleRoute(state, player);
    }
    if (bridge.tabPressed.exchange(false) && mapReady(state) && take(SourceAction)) {
        runCommand(state, bridge, player, nextSourceCommand(state));
    }
    const int32_t steps = bridge.syncDelaySteps.exchange(0);
    if (steps != 0 && mapReady(state) && take(DelayAction)) {
        adjustSyncDelay(state, steps);
    }
}

void OverlayInput::updatePointer(OverlayState& state, void* gameWindow, float dpi) {
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    const bool mouseRead = services->cursorPosition(mouseX, mouseY);
    const bool mouseMoved =
        mouseRead && haveMousePosition && (mouseX != lastMouseX || mouseY != lastMouseY);
    const float cursorX = state.mapView.cursorX;
    const float cursorY = state.mapView.cursorY;
    const bool cursorMoved =
        haveMousePosition &&
        std::fabs(cursorX - lastCursorX) + std::fabs(cursorY - lastCursorY) > 0.5f;
    if (mouseMoved) {
        mapCursorMode = false;
    } else if (cursorMoved) {
        mapCursorMode = true;
    }
    if (mouseRead) {
        lastMouseX = mouseX;
        lastMouseY = mouseY;
    }
    lastCursorX = cursorX;
    lastCursorY = cursorY;
    haveMousePosition = mouseRead;

    float radius = kMousePickRadius;
    bool placed = false;
    float u = 0.0f;
    float v = 0.0f;
    if (mapCursorMode &&
        projectNormalized(state.mapView, cursorX, cursorY, state.mapView.z, u, v)) {
        state.mouseX = u * state.viewWidth;
        state.mouseY = v * state.viewHeight;
        radius = kMapCursorPickRadius;
        placed = true;
    }
    if (!placed && mouseRead && dpi > 0.0f &&
        services->screenToClient(gameWindow, mouseX, mouseY)) {
        state.mouseX = static_cast<float>(mouseX) * 96.0f / dpi;
        state.mouseY = static_cast<float>(mouseY) * 96.0f / dpi;
    }
    setHovered(state, pickPin(state, state.mouseX, state.mouseY, radius, state.hovered));
}

bool OverlayInput::pressed(PolledKey key, uint32_t code) {
    const bool down = code != 0 && services->keyDown(code);
    const bool press = down && !latches[key];
    latches[key] = down;
    return press;
}

void OverlayInput::followKeys(const Settings& settings) {
    for (const KeyBinding& binding : keyBindingsOf(settings)) {
        if (binding.polledKey >= 0) {
            pressed(static_cast<PolledKey>(binding.polledKey), binding.code);
        }
    }
}

bool OverlayInput::takeWindowPress(const Settings& settings, uint32_t virtualKey) {
    bool callbackTookIt = false;
    for (const KeyBinding& binding : keyBindingsOf(settings)) {
        if (binding.code == 0 || binding.code != virtualKey) {
            continue;
        }
        callbackTookIt = callbackTookIt || !cooldowns.ready(binding.action);
        // The message comes in the pump, before the frame's clock step: cover the next frame.
        flagCooldowns.start(binding.action, 2);
        windowCooldowns.start(binding.action, 2);
        if (binding.polledKey >= 0) {
            latches[static_cast<size_t>(binding.polledKey)] = true;
        }
    }
    return !callbackTookIt;
}

void OverlayInput::pollKeys(OverlayState& state, GameBridge& bridge, const PlayerState& player) {
    const Settings& settings = state.settings;
    // A press within the cool-down of a callback or window press is that press again.
    auto ready = [&](Action action) {
        if (!cooldowns.ready(action) || !windowCooldowns.ready(action)) {
            return false;
        }
        flagCooldowns.start(action);
        return true;
    };
    if (pressed(MenuKey, settings.menuKeyCode) && ready(MenuAction)) {
        setMenuOpen(true);
    }
    if (pressed(ToggleKey, settings.overlayToggleKeyCode) && ready(ToggleAction)) {
        runCommand(state, bridge, player, CommandId::OverlayEnabled);
    }
    if (state.mapView.open && pressed(CollectKey, settings.quickCollectKeyCode) &&
        ready(CollectAction)) {
        toggleCollectedSelected(state);
    }
    if (state.mapView.open && pressed(TeleportKey, settings.quickTeleportKeyCode) &&
        ready(TeleportAction)) {
        teleportSelected(state, bridge);
    }
    if (pressed(RouteKey, settings.routeKeyCode) && ready(RouteAction)) {
        toggleRoute(state, player);
    }
    if (state.mapView.open && pressed(DelayDownKey, kKeyOpenBracket) && ready(DelayAction)) {
        adjustSyncDelay(state, -1);
    }
    if (state.mapView.open && pressed(DelayUpKey, kKeyCloseBracket) && ready(DelayAction)) {
        adjustSyncDelay(state, 1);
    }
}

void OverlayInput::mouseMove(OverlayState& state, float x, float y) {
    state.mouseX = x;
    state.mouseY = y;
    if (trackerDragging) {
        state.settings.tracker_x = std::max(x - dragOffsetX, 0.0f);
        state.settings.tracker_y = std::max(y - dragOffsetY, 0.0f);
        return;
    }
    if (!state.mapView.open || state.menuRect.contains(x, y) ||
        (selectedMarker(state).index >= 0 && state.cardRect.contains(x, y))) {
        return;
    }
    setHovered(state, pickPin(state, x, y, kMousePickRadius, state.hovered));
}

void OverlayInput::mouseDown(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                             float x, float y) {
    state.mouseX = x;
    state.mouseY = y;
    state.searchActive = false;
    // A click anywhere but on the note button keeps the note being typed, as a click away
    // from the search box keeps its text.
    const auto onNoteButton = [&] {
        for (const ButtonHit& hit : state.buttonHits) {
            if (hit.id == CommandId::NoteButton &&
                Rect{hit.left, hit.top, hit.right, hit.bottom}.contains(x, y)) {
                return true;
            }
        }
        return false;
    };
    if (state.noteActive && !onNoteButton()) {
        keepNote(state);
    }
    for (const ButtonHit& hit : state.buttonHits) {
        if (Rect{hit.left, hit.top, hit.right, hit.bottom}.contains(x, y)) {
            runCommand(state, bridge, player, hit.id);
            return;
        }
    }
    const Rect& tracker = state.trackerRect;
    if (tracker.right > tracker.left && tracker.contains(x, y) && !state.menuRect.contains(x, y)) {
        trackerDragging = true;
        dragOffsetX = x - tracker.left;
        dragOffsetY = y - tracker.top;
        return;
    }
    if (selectedMarker(state).index >= 0 && state.cardRect.contains(x, y)) {
        return;
    }
    const Rect& list = state.menuListRect;
    if (list.contains(x, y)) {
        const float offset = (y - list.top + state.menuScroll) / kMenuRowHeight;
        const int32_t row = static_cast<int32_t>(offset);
        if (offset >= 0.0f && row < static_cast<int32_t>(state.menuRows.size())) {
            state.selectedRow = row;
            const bool onPill =
                state.menuRows[static_cast<size_t>(row)].kind == RowKind::GroupRow &&
                x >= list.right - kGroupPillWidth;
            activateRow(state, bridge, player, row, onPill);
        }
        return;
    }
    if (state.menuRect.contains(x, y)) {
        return;
    }
    if (state.mapView.open) {
        const MarkerRef pin = pickPin(state, x, y, kClickPickRadius, MarkerRef{0, -1});
        if (pin.index >= 0) {
            state.pinned = pin;
            state.cardScroll = 0.0f;
            return;
        }
        // Only a cluster too large to fan out lists its markers; a smaller one, clicked before
        // a frame fanned it out under the pointer, fans out in the next frame.
        if (const ClusterHit* cluster = clusterAt(state, x, y)) {
            if (cluster->count > kClusterFanLimit) {
                listClusterInSearch(state, cluster->cluster);
            }
            return;
        }
    }
    setMenuOpen(false);
}

void OverlayInput::endDrag(OverlayState& state) {
    if (!trackerDragging) {
        return;
    }
    trackerDragging = false;
    state.settings.tracker_x = state.trackerRect.left;
    state.settings.tracker_y = state.trackerRect.top;
    saveSettings(state);
}

void OverlayInput::wheel(OverlayState& state, float x, float y, float delta) {
    const float steps = delta / 120.0f;
    if (selectedMarker(state).index >= 0 && state.cardRect.contains(x, y)) {
        state.cardScroll = std::max(state.cardScroll - 44.0f * steps, 0.0f);
    } else if (state.menuRect.contains(x, y)) {
        state.menuScroll =
            std::clamp(state.menuScroll - 68.0f * steps, 0.0f, std::max(state.menuScrollMax, 0.0f));
    }
}

void OverlayInput::charInput(OverlayState& state, char16_t codeUnit) {
    if (state.noteActive) {
        appendNoteUnit(state, codeUnit);
        return;
    }
    if (state.searchActive && appendSearchUnit(state, codeUnit)) {
        searchEdited(state);
    }
}

void OverlayInput::pasteClipboard(OverlayState& state) {
    std::u16string text;
    if (!services->clipboardText(text)) {
        return;
    }
    if (state.noteActive) {
        for (const char16_t unit : text) {
            appendNoteUnit(state, unit);
        }
        return;
    }
    for (const char16_t unit : text) {
        if (state.searchText.size() >= kSearchTextLimit) {
            break;
        }
        appendSearchUnit(state, unit);
    }
    searchEdited(state);
}

void OverlayInput::keyDown(OverlayState& state, GameBridge& bridge, const PlayerState& player,
                           uint32_t virtualKey) {
    // Every key the open menu gets is its own, also one typed into the search box: the same
    // press must not reach the game-side paths once the menu has closed.
    const bool newPress = takeWindowPress(state.settings, virtualKey);
    skipNextChar = true;
    if (state.noteActive) {
        if (virtualKey == kKeyEscape) {
            cancelNote(state);
        } else if (virtualKey == kKeyEnter) {
            keepNote(state);
        } else if (virtualKey == kKeyBackspace) {
            eraseNoteCharacter(state);
        } else if (virtualKey == kKeyV && services->controlHeld()) {
            pasteClipboard(state);
        } else {
            skipNextChar = false;  // typed into the note
        }
        return;
    }
    if (state.searchActive) {
        if (virtualKey == kKeyEscape) {
            state.searchActive = false;
        } else if (virtualKey == kKeyEnter) {
            state.searchActive = false;
            // Text typed in the same batch of messages has not been searched yet.
            if (state.searchDirty && state.menuTab == MenuTab::Search) {
                buildMenuRows(state, player);
            }
            if (!state.searchResults.empty()) {
                activateRow(state, bridge, player, 0, false);
            }
        } else if (virtualKey == kKeyBackspace) {
            if (!state.searchText.empty()) {
                state.searchText.pop_back();
                searchEdited(state);
            }
        } else if (virtualKey == kKeyV && services->controlHeld()) {
            pasteClipboard(state);
        } else {
            skipNextChar = false;  // typed into the box
        }
        return;
    }
    if (!newPress) {
        return;  // the host's callback acted on this press already
    }
    const Settings& settings = state.settings;
    if (virtualKey == kKeyEscape ||
        (settings.menuKeyCode != 0 && virtualKey == settings.menuKeyCode)) {
        setMenuOpen(false);
    } else if (settings.overlayToggleKeyCode != 0 && virtualKey == settings.overlayToggleKeyCode) {
        runCommand(state, bridge, player, CommandId::OverlayEnabled);
    } else if (settings.routeKeyCode != 0 && virtualKey == settings.routeKeyCode) {
        toggleRoute(state, player);
    } else if (virtualKey == kKeyTab) {
        runCommand(state, bridge, player, nextSourceCommand(state));
    } else if (virtualKey == kKeySlash || (virtualKey == kKeyF && services->controlHeld())) {
        state.menuTab = MenuTab::Search;
        state.searchActive = true;
    } else if (virtualKey == kKeyE && settings.marker_notes && selectedMarker(state).index >= 0 &&
               state.cardRect.right > state.cardRect.left) {
        startNote(state, selectedMarker(state));
    } else if (virtualKey == kKeyC) {
        toggleCollectedSelected(state);
    } else if (virtualKey == kKeyG) {
        teleportSelected(state, bridge);
    } else if (virtualKey == kKeyH) {
        runCommand(state, bridge, player, CommandId::UnseenPreset);
    } else if (virtualKey == kKeyOpenBracket) {
        adjustSyncDelay(state, -1);
    } else if (virtualKey == kKeyCloseBracket) {
        adjustSyncDelay(state, 1);
    } else {
        skipNextChar = false;
    }
}

WindowEventReply OverlayInput::handleEvent(OverlayState& state, GameBridge* bridge,
                                           const WindowEvent& event, float dpi) {
    WindowEventReply reply;
    const float scale = dpi > 0.0f ? 96.0f / dpi : 1.0f;
    const float x = static_cast<float>(event.x) * scale;
    const float y = static_cast<float>(event.y) * scale;
    switch (event.kind) {
        case WindowEventKind::MouseUp:
            if (trackerDragging) {
                endDrag(state);
                reply.handled = true;
                reply.releaseMouse = true;
            }
            return reply;
        case WindowEventKind::CaptureLost:
            endDrag(state);
            return reply;
        default:
            break;
    }
    if (!state.menuOpen) {
        // A key message still queued from the open menu (the callback closed it first) is the
        // same press the other paths saw.
        if (event.kind == WindowEventKind::KeyDown) {
            takeWindowPress(state.settings, event.virtualKey);
        }
        return reply;
    }
    switch (event.kind) {
        case WindowEventKind::SetCursor:
        case WindowEventKind::MouseMove:
        case WindowEventKind::Wheel:
        case WindowEventKind::Char:
            reply.handled = true;
            break;
        default:
            reply.handled = bridge != nullptr;
            break;
    }
    switch (event.kind) {
        case WindowEventKind::MouseMove:
            mouseMove(state, x, y);
            break;
        case WindowEventKind::Wheel:
            wheel(state, x, y, static_cast<float>(event.wheelDelta));
            break;
        case WindowEventKind::Char:
            // The character of a key the menu acted on ('/' opening the search box) is no text.
            if (!std::exchange(skipNextChar, false)) {
                charInput(state, event.codeUnit);
            }
            break;
        case WindowEventKind::MouseDown:
            if (bridge != nullptr) {
                mouseDown(state, *bridge, bridge->readPlayer(), x, y);
                reply.captureMouse = trackerDragging;
            }
            break;
        case WindowEventKind::KeyDown:
            if (bridge != nullptr) {
                keyDown(state, *bridge, bridge->readPlayer(), event.virtualKey);
            }
            break;
        default:
            break;
    }
    return reply;
}

}  // namespace kmap
