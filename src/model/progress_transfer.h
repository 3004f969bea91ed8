#pragma once
// The player's progress slots and the export and import of a slot, as the menu's commands and
// the frame see them: what the store does (data/marker_store.h, data/progress_export.h,
// data/progress_import.h) plus re-applying what depends on progress and telling the player.
// Overlay thread only.

#include "model/overlay_model.h"

namespace kmap {

// How often the waiting import files are counted while the Settings tab is shown.
inline constexpr double kImportScanSeconds = 2.0;

// Switches to `slot`: the current slot's owed save is written first (when that fails again
// the switch does not happen, "slot.not_saved"), then the slot's file is read, and the
// pins, clusters, tracker, banner, route and search follow the new set at once (the minimap
// blips within a second). Toasts "slot.toast" with the slot and its count, or
// "slot.unreadable". True when switched; the caller saves progress_slot.
bool switchProgressSlot(OverlayModel& state, int32_t slot);

// Writes the current slot to KarvonaMap/exports/ and toasts where ("export.toast").
void exportCurrentSlot(OverlayModel& state);

// Asks the importer to read every file in KarvonaMap/import/ (off the frame's path); the
// frame step merges them when they are read.
void requestImport(OverlayModel& state);

// The frame step: merges a finished read (the slot is copied to
// backups/<stem>-before-import.json first; the merge only adds and is saved at once; each file
// read is moved into import/done/ once the merge is on disk; a toast says what changed and names
// the files that could not be read, which stay where they are), and counts the waiting files every
// kImportScanSeconds while the Settings tab is open.
void progressImportStep(OverlayModel& state, double nowSeconds);

}  // namespace kmap
