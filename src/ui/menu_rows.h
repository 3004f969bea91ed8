#pragma once
// The rows of the menu list: what each kind draws in its cell, and the values of the settings
// rows. Used by the menu panel; overlay thread only.

#include <string>

#include "core/bridge_values.h"
#include "ui/overlay_state.h"

namespace kmap {

// The settings rows in list order.
inline constexpr CommandId kSettingRows[] = {
    CommandId::LanguageRow,      CommandId::OverlayEnabled, CommandId::DetailOnHover,
    CommandId::HideCollected,    CommandId::MapBanner,      CommandId::Tracker,
    CommandId::TrackerPosition,  CommandId::GameSync,       CommandId::MinimapBlips,
    CommandId::NearbyHud,        CommandId::SyncDelayUp,    CommandId::IconScale,
    CommandId::MarkerOpacity,    CommandId::OffsetXUp,      CommandId::OffsetYUp,
    CommandId::ResetCalibration, CommandId::ClusterPins,    CommandId::Route,
    CommandId::RouteStopsUp,     CommandId::ProgressSlot,   CommandId::ExportProgress,
    CommandId::ImportProgress,
};

// What a settings row shows on its right.
struct SettingValue {
    bool highlighted = false;
    CommandId minus = CommandId::None;  // with minus and plus buttons: the minus command
};

// The label key of a settings row ("" for an id that is no settings row).
const char* settingLabelKey(CommandId id);
// Writes the row's value text into `out` and says how it is shown.
SettingValue settingValue(const OverlayState& state, CommandId id, std::u16string& out);

// Draws the content of row `row` in its cell; `list` is the list rectangle (the minus and plus
// buttons of a settings row are drawn only when the row lies wholly inside it).
void drawMenuRow(OverlayState& state, const PlayerState& player, const MenuRow& row,
                 const Rect& cell, const Rect& list);

// A reusable text buffer for composing one drawn text at a time (its storage is kept in the
// state, so a warm frame does not allocate). Overlay thread only.
std::u16string& menuTextBuffer(OverlayState& state);
// Appends an ASCII text (formatted numbers) to a UTF-16 text.
void appendAscii(std::u16string& out, const char* text);

}  // namespace kmap
