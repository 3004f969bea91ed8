#pragma once
// The player's side of the save policy (data/pending_save.h): each frame the owed saves are
// tried again when their pause is over, and what a save has to tell is shown as a toast and
// sent as a host notification, naming the file and the reason. Overlay thread only.

#include <array>

#include "model/overlay_model.h"

namespace kmap {

// How long a save's toast stays, in seconds: longer than a command's toast, as it tells of a
// change that did not reach the disk.
inline constexpr double kSaveToastSeconds = 5.0;

// Every file a player's change is saved to, each with its policy. A new kind of saved file adds
// its PendingSave here.
std::array<PendingSave*, 5> playerSaves(OverlayModel& state);

// The text key of a failed write's reason ("save.reason.read_only" ...), for any toast that
// names one.
const char* saveReasonKey(platform::WriteError error);

// The frame step: retryIfDue for every player save, then each notice as a toast
// ("save.not_saved_ls_ls" or "save.saved_again_ls") and a notification ("save.kept_ls_ls" or
// the same saved-again text).
void tellAndRetrySaves(OverlayModel& state);

// The last try of every owed player save, when the overlay stops (the game quits, the plug-in
// is unloaded): what can be written then is not lost.
void lastTryOfOwedSaves(OverlayModel& state);

}  // namespace kmap
