#include "model/note_typing.h"

#include "data/notes_store.h"
#include "platform/utf.h"

namespace kmap {

namespace {

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

size_t noteCharacters(std::u16string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(isLowSurrogate(text[i]) && i > 0 && isHighSurrogate(text[i - 1]))) {
            ++count;
        }
    }
    return count;
}

void startNote(OverlayModel& state, MarkerRef marker) {
    if (state.markers.marker(marker) == nullptr) {
        return;
    }
    const std::string* note = state.markers.noteOf(marker);
    state.noteText = note != nullptr ? toWide(*note) : std::u16string();
    state.noteMarker = marker;
    state.noteActive = true;
    state.searchActive = false;
    state.pinned = marker;
}

bool appendNoteUnit(OverlayModel& state, char16_t unit) {
    if (unit < 32 || unit == 127) {
        return false;
    }
    std::u16string& text = state.noteText;
    const bool completesPair =
        isLowSurrogate(unit) && !text.empty() && isHighSurrogate(text.back());
    if (!completesPair && noteCharacters(text) >= kNoteCharacterLimit) {
        return false;
    }
    text.push_back(unit);
    return true;
}

void eraseNoteCharacter(OverlayModel& state) {
    std::u16string& text = state.noteText;
    if (text.empty()) {
        return;
    }
    const bool pair =
        text.size() >= 2 && isLowSurrogate(text.back()) && isHighSurrogate(text[text.size() - 2]);
    text.resize(text.size() - (pair ? 2 : 1));
}

void keepNote(OverlayModel& state) {
    if (!state.noteActive) {
        return;
    }
    state.noteActive = false;
    // A lone high surrogate at the end (a pair cut by the limit of a paste) is no character.
    if (!state.noteText.empty() && isHighSurrogate(state.noteText.back())) {
        state.noteText.pop_back();
    }
    // A failed save keeps the note; the save policy tells the player and tries again.
    (void)state.markers.setNote(state.noteMarker, toNarrow(state.noteText));
    state.noteText.clear();
}

void cancelNote(OverlayModel& state) {
    state.noteActive = false;
    state.noteText.clear();
}

}  // namespace kmap
