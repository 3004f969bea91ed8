#pragma once
// The changes a command makes to the settings and how the player is told: each saves the
// settings file at once (a failed save keeps the change and is owed, model/save_notices.h) and
// may show a toast. The settings rows (model/setting_rows.h), the menu's other commands and the
// keys all change the settings through these. Overlay thread only.

#include <cstdint>
#include <string_view>

#include "core/bridge_values.h"
#include "model/overlay_model.h"

namespace kmap {

inline constexpr double kOffsetLimit = 500.0;  // metres either way
inline constexpr double kOffsetStep = 10.0;
inline constexpr int32_t kSyncDelayStepMs = 5;
inline constexpr int32_t kSyncDelayMin = -50;
inline constexpr int32_t kSyncDelayMax = 150;
inline constexpr int32_t kSyncDelayDefault = 40;
inline constexpr int32_t kRouteStopsMin = 2;
inline constexpr int32_t kRouteStopsMax = 25;

// Writes the settings file through state.settingsSave. When that fails the change stays in
// memory, the save is owed (tried again and told by tellAndRetrySaves), and the result is false.
bool saveSettings(OverlayModel& state);

// The toast of the text `key` for `seconds`.
void toast(OverlayModel& state, std::string_view key, double seconds = 2.4);
// saveSettings, then that toast.
void saveThenToast(OverlayModel& state, std::string_view key, double seconds = 2.4);
// Turns `setting` (a field of state.settings) over and saves; the second form also toasts
// `onKey` or `offKey` for the new value.
void flip(OverlayModel& state, bool& setting);
void flipWithToast(OverlayModel& state, bool& setting, std::string_view onKey,
                   std::string_view offKey);

// The next value of the setting cycles of the settings rows.
float nextIconScale(float value);
float nextOverlayOpacity(float value);
int32_t nextMinimapBlips(int32_t value);

// sync_delay_ms by `steps` x 5 ms, held within -50 to 150, saved and told; nothing for 0.
void adjustSyncDelay(OverlayModel& state, int32_t steps);
// Turns the route on (planned at once when the player is known) or off, with a toast.
void toggleRoute(OverlayModel& state, const PlayerState& player);
// Switches the interface language (the texts and the markers' local texts follow) and saves;
// false when the settings file could not be written (the switch stays in memory).
bool setLanguage(OverlayModel& state, std::string_view code);

}  // namespace kmap
