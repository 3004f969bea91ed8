#include "ui/card_layer.h"

#include <algorithm>
#include <cmath>

#include "i18n/format.h"
#include "platform/utf.h"
#include "ui/frame.h"
#include "ui/layers.h"
#include "ui/pins_layer.h"
#include "ui/places.h"

namespace kmap {

namespace {

constexpr size_t kLineBudget = 127;  // a 128-unit buffer with its terminator
constexpr float kGuideLayoutHeight = 1200.0f;
constexpr uint32_t kCloseAccent = 0xFF5E7E;
constexpr uint32_t kTeleportAccent = 0xFF4DA6;
constexpr uint32_t kCalibrateAccent = 0xFFAA3B;
constexpr size_t kNoteBudget = 511;  // a note's 200 characters in any script, and the label

bool hoveredOver(const OverlayState& state, const Rect& rect) {
    return rect.contains(state.mouseX, state.mouseY);
}

// "Gamersky · Pinned  ·  Bank  ·  3/12": source, pinned, category and its progress.
void headerText(const OverlayState& state, MarkerRef shown, bool pinned, const Category* category,
                std::u16string& out, std::u16string& count) {
    out.clear();
    if (shown.source == kSourceMapGenie) {
        out += u"MapGenie";
    } else {
        out += state.strings.translate("ui.gamersky_2");
    }
    if (pinned) {
        out += state.strings.translate("ui.pinned");
    }
    if (category == nullptr) {
        return;
    }
    out += u"  ·  ";
    out += shownName(category->localName, category->displayName);
    if (category->total > 0) {
        formatWideInto(count, kLineBudget, u"%d/%d", category->collected, category->total);
        out += u"  ·  ";
        out += count;
    }
}

void drawButtons(OverlayState& state, const Rect& card, float cl, float cr, bool collected) {
    const float j = card.bottom - 76.0f;
    const float half = (cr - cl - 8.0f) * 0.5f + cl;
    const StringTable& strings = state.strings;
    const Rect collect{cl, j, half, j + 32.0f};
    drawButton(state, CommandId::ToggleCollected, collect,
               strings.translate(collected ? "ui.collected_c" : "ui.mark_collected_c"), collected,
               hoveredOver(state, collect), kTeal);
    const Rect teleport{half + 8.0f, j, cr, j + 32.0f};
    drawButton(state, CommandId::Teleport, teleport, strings.translate("ui.teleport_here_g"), true,
               hoveredOver(state, teleport), kTeleportAccent);
    const Rect calibrate{cl, j + 38.0f, cr, j + 64.0f};
    drawButton(state, CommandId::Calibrate, calibrate,
               strings.translate("ui.calibrate_align_this_pin_to_player"), false,
               hoveredOver(state, calibrate), kCalibrateAccent);
}

void drawKeyHint(OverlayState& state, const Rect& card, float cl, float cr) {
    const Rect hint{cl, card.bottom - 30.0f, cr, card.bottom - 6.0f};
    state.drawList.fillRoundedRect(hint, 5.0f, colorOf(22, 32, 51, 0.90f));
    LayerScratch& scratch = state.layerScratch;
    formatWideInto(scratch.line, kLineBudget,
                   state.strings.translate("ui.ls_toggle_collected_ls_teleport"),
                   scratch.collectKey.of(state.settings.quick_collect_key),
                   scratch.teleportKey.of(state.settings.quick_teleport_key));
    state.drawList.text(scratch.line, hint, TextStyle::Button, colorOf(kCyan, 0.96f));
}

// The height of a note of `text` drawn `width` wide in the body style: its lines estimated from
// the characters' usual widths (wide scripts about twice a Latin letter), 1 to 6 of them.
float noteHeight(std::u16string_view text, float width) {
    float used = 0.0f;
    for (const char16_t unit : text) {
        if (unit < 0xDC00 || unit > 0xDFFF) {
            used += unit >= 0x2E80 ? 12.5f : 6.8f;
        }
    }
    const float lines = std::clamp(std::ceil(used / std::max(width, 1.0f)), 1.0f, 6.0f);
    return lines * 17.0f + 6.0f;
}

// The note line under the guide text and, with the menu open, the note button: drawn upwards
// from `bottom`; the new bottom of the guide text.
float drawNote(OverlayState& state, MarkerRef selected, float cl, float cr, float bottom) {
    const StringTable& strings = state.strings;
    const bool typing = state.noteActive && state.noteMarker == selected;
    if (state.menuOpen) {
        const Rect button{cl, bottom - 22.0f, cr, bottom + 2.0f};
        drawButton(state, CommandId::NoteButton, button,
                   strings.translate(typing ? "ui.keep_note_enter"
                                     : state.markers.noteOf(selected) != nullptr ? "ui.edit_note_e"
                                                                                 : "ui.add_note_e"),
                   typing, hoveredOver(state, button), kNoteMarkColor);
        bottom -= 30.0f;
    }
    const std::string* note = state.markers.noteOf(selected);
    if (!typing && note == nullptr) {
        return bottom;
    }
    DrawList& list = state.drawList;
    std::u16string& text = state.layerScratch.line;
    if (typing) {
        text.assign(state.noteText.empty() ? strings.translate("ui.typing_note_hint")
                                           : std::u16string_view(state.noteText));
        if (!state.noteText.empty()) {
            text += u'|';
        }
    } else {
        formatWideInto(text, kNoteBudget, strings.translate("ui.note_ls"),
                       state.layerScratch.detail.assign(toWide(*note)));
    }
    const float height = noteHeight(text, cr - cl - 12.0f);
    const Rect box{cl, bottom - height, cr, bottom};
    if (typing) {
        list.fillRoundedRect(box, 5.0f, colorOf(22, 30, 47, 0.96f));
        list.strokeRoundedRect(box, 5.0f, colorOf(kNoteMarkColor, 1.0f), 1.4f);
    }
    list.pushClip(box);
    list.text(text, Rect{cl + 6.0f, box.top + 3.0f, cr - 6.0f, box.top + kGuideLayoutHeight},
              TextStyle::Body,
              typing && state.noteText.empty() ? colorOf(112, 132, 166, 0.95f)
                                               : colorOf(kNoteMarkColor, 1.0f));
    list.popClip();
    return box.top - 6.0f;
}

}  // namespace

Rect detailCardRect(float viewWidth, bool menuOpen, const Rect& trackerRect) {
    const float width = std::clamp(0.21f * viewWidth, 320.0f, 390.0f);
    Rect card{viewWidth - width - 22.0f, 58.0f, viewWidth - 22.0f,
              58.0f + (menuOpen ? 410.0f : 310.0f)};
    const bool trackerDrawn = trackerRect.right > trackerRect.left;
    // In a view too narrow for both side by side (a small window at a high DPI) the move would
    // put the card beyond the left edge, out of sight and out of reach; it then stays at the
    // right edge and covers the tracker, which is drawn before it.
    if (trackerDrawn && card.right > trackerRect.left && trackerRect.right > card.left &&
        card.bottom > trackerRect.top && trackerRect.bottom > card.top &&
        trackerRect.left - 10.0f - width >= 0.0f) {
        card.right = trackerRect.left - 10.0f;
        card.left = card.right - width;
    }
    return card;
}

void drawDetailCard(OverlayState& state, const PlayerState& player, MarkerRef selected) {
    const Marker* marker = state.markers.marker(selected);
    if (marker == nullptr) {
        state.cardRect = Rect{};
        return;
    }
    const Category* category = state.markers.categoryOf(selected);
    const bool pinned = selected == state.pinned;
    const bool collected = state.markers.progress.isCollected(marker->key);
    const uint32_t accent = category != nullptr ? category->color : kCyan;
    const Rect card = detailCardRect(state.viewWidth, state.menuOpen, state.trackerRect);
    state.cardRect = card;
    const float cl = card.left + 14.0f;
    const float ct = card.top + 14.0f;
    const float cr = card.right - 14.0f;
    DrawList& list = state.drawList;
    LayerScratch& scratch = state.layerScratch;

    list.fillRoundedRect(card, 10.0f, colorOf(12, 18, 32, 0.94f));
    list.strokeRoundedRect(card, 10.0f, colorOf(accent, 0.85f), 1.4f);
    drawPin(list, state.atlasMask, selected.source, category, cl + 13.0f, ct + 16.0f, 12.5f,
            collected, false, 1.0f);

    headerText(state, selected, pinned, category, scratch.line, scratch.detail);
    list.text(scratch.line, Rect{cl + 34.0f, ct, cr - 28.0f, ct + 16.0f}, TextStyle::Small,
              colorOf(accent, 1.0f));
    if (state.menuOpen && pinned) {
        const Rect close{cr - 24.0f, ct - 2.0f, cr, ct + 20.0f};
        drawButton(state, CommandId::CloseCard, close, u"✕", false, hoveredOver(state, close),
                   kCloseAccent);
    }
    list.text(shownName(marker->localTitle, marker->displayTitle),
              Rect{cl + 34.0f, ct + 16.0f, cr - 24.0f, ct + 38.0f}, TextStyle::Title,
              colorOf(kWhite, 1.0f));

    float coordsTop = ct + 44.0f;
    if (state.settings.show_places) {
        formatWideInto(scratch.line, kLineBudget, state.strings.translate("ui.place_ls"),
                       placeName(state, selected.source, marker->placeIndex));
        list.text(scratch.line, Rect{cl, coordsTop, cr, coordsTop + 18.0f}, TextStyle::Small,
                  colorOf(kPlaceColor, 0.96f));
        coordsTop += 20.0f;
    }
    const double x = marker->wx + state.settings.offset_wx;
    const double y = marker->wy + state.settings.offset_wy;
    const std::u16string& stateText =
        state.strings.translate(collected ? "ui.collected" : "ui.uncollected");
    if (player.valid) {
        formatDistance(std::hypot(x - player.x, y - player.y), scratch.detail);
        formatWideInto(scratch.line, kLineBudget,
                       state.strings.translate("ui.coords_0f_0f_dist_ls_ls"), x, y, scratch.detail,
                       stateText);
    } else {
        formatWideInto(scratch.line, kLineBudget, state.strings.translate("ui.coords_0f_0f_ls"), x,
                       y, stateText);
    }
    list.text(scratch.line, Rect{cl, coordsTop, cr, coordsTop + 18.0f}, TextStyle::Small,
              collected ? colorOf(kTeal, 0.96f) : colorOf(149, 178, 214, 0.95f));
    list.line(cl, coordsTop + 22.0f, cr, coordsTop + 22.0f, colorOf(36, 49, 74, 1.0f), 1.0f);

    const float guideTop = coordsTop + 30.0f;
    float guideBottom = card.bottom - (state.menuOpen ? 76.0f : 34.0f) - 8.0f;
    if (state.settings.marker_notes) {
        guideBottom = drawNote(state, selected, cl, cr, guideBottom);
    }
    const std::u16string& desc = shownName(marker->localDesc, marker->displayDesc);
    const bool hasGuide = !desc.empty();
    list.pushClip(Rect{cl, guideTop, cr, guideBottom});
    const float textTop = guideTop - state.cardScroll;
    list.text(hasGuide ? desc : state.strings.translate("ui.no_extra_guide_text_for_this"),
              Rect{cl, textTop, cr, textTop + kGuideLayoutHeight}, TextStyle::Body,
              hasGuide ? colorOf(220, 232, 248, 0.96f) : colorOf(112, 131, 163, 0.90f));
    list.popClip();

    if (state.menuOpen) {
        drawButtons(state, card, cl, cr, collected);
    } else {
        drawKeyHint(state, card, cl, cr);
    }
}

}  // namespace kmap
