#pragma once
// Typing a marker's note on the detail card (marker_notes): the text rules of the search box
// (printable units only, paste, backspace) with at most kNoteCharacterLimit characters; Enter
// (or a click elsewhere) keeps the note, Esc cancels and leaves the old one. Overlay thread only.

#include <string_view>

#include "model/overlay_model.h"

namespace kmap {

// The characters (code points) of a text: a surrogate pair counts once.
size_t noteCharacters(std::u16string_view text);

// Puts the card's note line of `marker` into typing mode with its current note, and pins the
// marker so that the card stays on it. Nothing when the reference names no marker.
void startNote(OverlayModel& state, MarkerRef marker);
// Appends one typed UTF-16 unit; false (nothing added) for a control unit or when the note is
// full (the second half of a surrogate pair is always taken, so a pair is never split).
bool appendNoteUnit(OverlayModel& state, char16_t unit);
// Removes the last character (a whole surrogate pair).
void eraseNoteCharacter(OverlayModel& state);
// Saves the typed text as the marker's note (an empty text removes the note) and ends typing.
// When the file cannot be written the note stays in memory and the save policy tells the player.
void keepNote(OverlayModel& state);
// Ends typing; the marker keeps the note it had.
void cancelNote(OverlayModel& state);

}  // namespace kmap
