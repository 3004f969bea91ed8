// Typing a marker's note on the detail card: the search box's text rules, the 200-character
// limit, Enter or a click keeping the note and Esc leaving the old one.

#include "model/note_typing.h"

#include <gtest/gtest.h>

#include "input_fixture.h"
#include "ui/layers.h"

namespace kmap::test {
namespace {

constexpr uint32_t kKeyE = 'E';
constexpr uint32_t kKeyV = 'V';
constexpr uint32_t kKeyC = 'C';

struct NoteTyping : InputTest {
    MarkerRef marker;

    NoteTyping() {
        state->settings.marker_notes = true;
        state->markers.notes.path = folder / "notes.json";
        state->menuOpen = true;
        marker = pin(300, 200);
        state->pinned = marker;
        drawCard();
    }
    void drawCard() {
        state->buttonHits.clear();
        state->drawList.clear();
        drawDetailCard(*state, *state, player, state->pinned);
    }
    void key(uint32_t code) { input.keyDown(*state, bridge, player, code); }
    void type(std::u16string_view text) {
        for (const char16_t unit : text) {
            input.charInput(*state, unit);
        }
    }
    void paste(std::u16string text) {
        services.clipboard = std::move(text);
        services.control = true;
        key(kKeyV);
        services.control = false;
    }
    std::string note() const {
        const std::string* text = state->markers.noteOf(marker);
        return text != nullptr ? *text : "<none>";
    }
    void clickNoteButton() {
        for (const ButtonHit& hit : state->buttonHits) {
            if (hit.id == CommandId::NoteButton) {
                input.mouseDown(*state, bridge, player, (hit.left + hit.right) / 2,
                                (hit.top + hit.bottom) / 2);
                return;
            }
        }
        ADD_FAILURE() << "no note button on the card";
    }
};

TEST_F(NoteTyping, TypedPastedAndKeptWithEnter) {
    // The E press through the window, then its own character message: no part of the note.
    WindowEvent press;
    press.kind = WindowEventKind::KeyDown;
    press.virtualKey = kKeyE;
    (void)input.handleEvent(*state, &bridge, press, 96.0f);
    ASSERT_TRUE(state->noteActive);
    WindowEvent letter;
    letter.kind = WindowEventKind::Char;
    letter.codeUnit = u'e';
    (void)input.handleEvent(*state, &bridge, letter, 96.0f);
    EXPECT_TRUE(state->noteText.empty());
    // Control units are dropped; a key that is a command elsewhere is only a letter here.
    type(u"Needs\u0008 the\u007F boat\r");
    key(kKeyC);
    type(u"c");
    EXPECT_EQ(state->noteText, u"Needs the boatc");
    key(8);  // backspace
    paste(u" · 松冠镇 😀");
    EXPECT_EQ(state->noteText, u"Needs the boat · 松冠镇 😀");
    key(8);  // the emoji goes whole
    EXPECT_EQ(state->noteText, u"Needs the boat · 松冠镇 ");
    EXPECT_TRUE(state->markers.progress.collected.empty());
    key(13);
    EXPECT_FALSE(state->noteActive);
    EXPECT_EQ(note(), "Needs the boat · 松冠镇 ");
    EXPECT_NE(readFile(folder / "notes.json").find("Needs the boat · 松冠镇 "), std::string::npos);

    // Esc keeps the old note; the card's button shows what a click does.
    drawCard();
    EXPECT_NE(findText(state->drawList, u"Edit Note (E)"), nullptr);
    clickNoteButton();
    EXPECT_TRUE(state->noteActive);
    EXPECT_EQ(state->noteText, u"Needs the boat · 松冠镇 ");
    type(u" and more");
    key(27);
    EXPECT_FALSE(state->noteActive);
    EXPECT_EQ(note(), "Needs the boat · 松冠镇 ");

    // The button keeps what is typed, as a click elsewhere does; an emptied note is removed.
    key(kKeyE);
    drawCard();
    EXPECT_NE(findText(state->drawList, u"Keep Note (Enter)"), nullptr);
    for (int i = 0; i < 40; ++i) {
        key(8);
    }
    clickNoteButton();
    EXPECT_FALSE(state->noteActive);
    EXPECT_EQ(note(), "<none>");
}

TEST_F(NoteTyping, AtMost200Characters) {
    key(kKeyE);
    type(std::u16string(250, u'a'));
    EXPECT_EQ(state->noteText.size(), kNoteCharacterLimit);
    // At the limit a character is refused whole; a pair counts as one character.
    key(8);
    paste(u"😀😀");
    EXPECT_EQ(noteCharacters(state->noteText), kNoteCharacterLimit);
    EXPECT_EQ(state->noteText.size(), kNoteCharacterLimit + 1);
    EXPECT_EQ(state->noteText.substr(kNoteCharacterLimit - 1), u"😀");
    key(13);
    EXPECT_EQ(note().size(), 199u + 4u);  // 199 letters and the emoji's four UTF-8 bytes
}

TEST_F(NoteTyping, TheHotkeyNeedsNotesOnAndTheCardShown) {
    state->settings.marker_notes = false;
    key(kKeyE);
    EXPECT_FALSE(state->noteActive);
    state->settings.marker_notes = true;
    state->cardRect = Rect{};  // no card drawn
    key(kKeyE);
    EXPECT_FALSE(state->noteActive);
    drawCard();
    key(kKeyE);
    EXPECT_TRUE(state->noteActive);
}

}  // namespace
}  // namespace kmap::test
