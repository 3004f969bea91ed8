#include "model/setting_changes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/log.h"
#include "i18n/format.h"
#include "i18n/interface_language.h"
#include "model/route.h"
#include "model/toast_message.h"

namespace kmap {

namespace {

// The step a value stands at: the step it equals, else the larger of the steps within
// `tolerance`, else `fallback`. Equal values come first: 0.94 is also within 0.08 of 1.0.
template <size_t N>
size_t stepOf(const std::array<float, N>& steps, float value, float tolerance, size_t fallback) {
    for (size_t i = 0; i < N; ++i) {
        if (value == steps[i]) {
            return i;
        }
    }
    size_t found = fallback;
    for (size_t i = 0; i < N; ++i) {
        if (std::fabs(value - steps[i]) <= tolerance) {
            found = i;
        }
    }
    return found;
}

}  // namespace

void toast(OverlayModel& state, std::string_view key, double seconds) {
    showToast(state, state.strings.translate(key), seconds);
}

void saveThenToast(OverlayModel& state, std::string_view key, double seconds) {
    saveSettings(state);
    toast(state, key, seconds);
}

void flip(OverlayModel& state, bool& setting) {
    setting = !setting;
    saveSettings(state);
}

void flipWithToast(OverlayModel& state, bool& setting, std::string_view onKey,
                   std::string_view offKey) {
    setting = !setting;
    saveThenToast(state, setting ? onKey : offKey);
}

float nextIconScale(float value) {
    static constexpr std::array<float, 4> steps = {0.75f, 1.0f, 1.25f, 1.5f};
    return steps[(stepOf(steps, value, 0.1f, 1) + 1) % steps.size()];
}

float nextOverlayOpacity(float value) {
    // The default opacity (0.94) is one of the steps, so the menu can always return to it.
    static constexpr std::array<float, 4> steps = {0.6f, 0.78f, 0.94f, 1.0f};
    return steps[(stepOf(steps, value, 0.08f, 2) + 1) % steps.size()];
}

int32_t nextMinimapBlips(int32_t value) {
    if (value < 5) {
        return 5;
    }
    if (value < 10) {
        return 10;
    }
    if (value < 20) {
        return 20;
    }
    return 0;
}

bool saveSettings(OverlayModel& state) {
    // A failure keeps the change in force and the save owed; the frame's save step tells the
    // player and tries again.
    return static_cast<bool>(state.settingsSave.saveNow());
}

void adjustSyncDelay(OverlayModel& state, int32_t steps) {
    if (steps == 0) {
        return;
    }
    const int64_t delay = static_cast<int64_t>(state.settings.sync_delay_ms) +
                          static_cast<int64_t>(kSyncDelayStepMs) * steps;
    state.settings.sync_delay_ms =
        static_cast<int32_t>(std::clamp<int64_t>(delay, kSyncDelayMin, kSyncDelayMax));
    saveSettings(state);
    showToast(state,
              formatWide(160, state.strings.translate("input.motion_sync_delay_d_ms_pins"),
                         state.settings.sync_delay_ms),
              2.4);
}

void toggleRoute(OverlayModel& state, const PlayerState& player) {
    RouteState& route = state.route;
    route.active = !route.active;
    route.planned = false;
    route.stops.clear();
    if (!route.active) {
        toast(state, "input.route_off");
        return;
    }
    updateRoute(state, player);
    logMessage("Route on: %u stops, %.0f m", static_cast<unsigned>(route.stops.size()),
               routeTotalLength(state, player));
    showToast(
        state,
        formatWide(120, state.strings.translate("input.route_on_zu_stops"), route.stops.size()),
        2.4);
}

bool setLanguage(OverlayModel& state, std::string_view code) {
    state.settings.ui_language = std::string(code);
    loadInterfaceLanguage(state.strings, state.dataFolder / "data" / "lang", code);
    state.markers.applyMarkerTexts(state.dataFolder / "data", code);
    state.searchDirty = true;
    return saveSettings(state);
}

}  // namespace kmap
