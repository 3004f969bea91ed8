#pragma once
// The rows of the menu's Settings tab, one table: each row's command, its label, its value text
// and whether the value is highlighted, and what its command does. The menu list takes its
// rows from it (model/menu_list.h), the menu draws them (ui/menu_rows.cpp), the command
// dispatcher runs their commands (input/command_dispatcher.cpp), and a test holds the guide's
// table of rows to it. Adding a row is one entry in settingRows(). Overlay thread only.

#include <cstdint>
#include <span>
#include <string>

#include "core/bridge_values.h"
#include "model/command_ids.h"
#include "model/overlay_model.h"

namespace kmap {

struct GameBridge;

// What a row's command acts on.
struct SettingCommand {
    OverlayModel& state;
    GameBridge& bridge;
    const PlayerState& player;
    int32_t step = 1;  // -1 for the minus command of a row with minus and plus buttons
};

struct SettingRow {
    CommandId id;  // the row's command; for a row with minus and plus, the plus one
    const char* labelKey;
    // Writes the value text into `out` (replacing it); true when the value is highlighted.
    bool (*value)(const OverlayModel& state, std::u16string& out);
    void (*action)(SettingCommand& command);
    CommandId minus = CommandId::None;  // the minus command of a row with minus and plus
    // Composes the label into `out` where it is not the fixed text of labelKey.
    void (*label)(const OverlayModel& state, std::u16string& out) = nullptr;
};

// The rows in list order.
std::span<const SettingRow> settingRows();

// The row whose command (or minus command) is `id`, or null.
const SettingRow* settingRowOf(CommandId id);

// What a settings row shows on its right.
struct SettingValue {
    bool highlighted = false;
    CommandId minus = CommandId::None;  // with minus and plus buttons: the minus command
};
// Writes the value text of the row of `id` into `out` and says how it is shown (nothing, not
// highlighted, for an id of no row).
SettingValue settingValue(const OverlayModel& state, CommandId id, std::u16string& out);
// The row's label ("" for an id of no row): the fixed text, or one composed into `buffer`.
const std::u16string& settingLabel(const OverlayModel& state, CommandId id, std::u16string& buffer);

// Runs the command of the row of `id` (its minus command when `id` is the minus one); false
// when `id` is no row's.
bool runSettingCommand(OverlayModel& state, GameBridge& bridge, const PlayerState& player,
                       CommandId id);

}  // namespace kmap
