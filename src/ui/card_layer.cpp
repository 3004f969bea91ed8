#include "ui/card_layer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "i18n/format.h"
#include "model/view_geometry.h"
#include "ui/primitives.h"
#include "platform/utf.h"
#include "ui/layers.h"
#include "ui/menu_panel.h"
#include "ui/panel_gaps.h"
#include "ui/hover_label.h"
#include "ui/pins_layer.h"
#include "model/places.h"
#include "ui/text_measure.h"

namespace kmap {

namespace {

constexpr size_t kLineBudget = 127;  // a 128-unit buffer with its terminator
constexpr float kGuideLayoutHeight = 1200.0f;
constexpr uint32_t kCloseAccent = 0xFF5E7E;
constexpr uint32_t kTeleportAccent = 0xFF4DA6;
constexpr uint32_t kCalibrateAccent = 0xFFAA3B;
constexpr float kCardTop = 58.0f;
constexpr float kOpenCardHeight = 410.0f;
constexpr float kClosedCardHeight = 310.0f;
constexpr float kGuideOffset = 88.0f;  // from the card's top to its guide text
constexpr float kGuideGap = 8.0f;      // between the guide text and the buttons or the hint
constexpr float kViewMargin = 8.0f;    // kept free between a moved card and the view's edges
// From a hovered pin's centre, beyond its radius: its highlight ring (7.5) and a gap.
constexpr float kPinClearance = 12.0f;
constexpr float kPlaceLineHeight = 20.0f;
constexpr float kNoteButtonHeight = 30.0f;  // the note button and the gap above it
constexpr size_t kNoteBudget = 511;         // a note's 200 characters in any script, and the label

// The buttons with the menu, else the key hint, below the guide text.
float footerHeight(bool menuOpen) {
    return menuOpen ? 76.0f : 34.0f;
}

float detailCardWidth(float viewWidth) {
    return std::clamp(0.21f * viewWidth, 320.0f, 390.0f);
}

bool hoveredOver(const OverlayModel& state, const Rect& rect) {
    return rect.contains(state.mouseX, state.mouseY);
}

// "Gamersky · Pinned  ·  Bank  ·  3/12": source, pinned, category and its progress. Where that
// is too long for `width`, the separators tighten, then the source and then "Pinned" give way
// (the pin's icon still tells the source; the pulse on the map and the close button tell that
// it is pinned), so that the category's progress is never cut.
void headerText(const OverlayModel& state, MarkerRef shown, bool pinned, const Category* category,
                float width, std::u16string& out, std::u16string& count) {
    count.clear();
    if (category != nullptr && category->total > 0) {
        formatWideInto(count, kLineBudget, u"%d/%d", category->collected, category->total);
    }
    const std::u16string_view sourceName = shown.source == kSourceMapGenie
                                               ? std::u16string_view(u"MapGenie")
                                               : state.strings.translate("ui.gamersky_2");
    const std::u16string_view pinnedText =
        pinned ? std::u16string_view(state.strings.translate("ui.pinned")) : u"";
    struct Shape {
        bool source;
        bool pinned;
        std::u16string_view separator;
    };
    static constexpr Shape kShapes[] = {{true, true, u"  ·  "},
                                        {true, true, u" · "},
                                        {false, true, u" · "},
                                        {false, false, u" · "}};
    for (const Shape& shape : kShapes) {
        out.clear();
        if (shape.source) {
            out += sourceName;
        }
        if (shape.pinned) {
            out += pinnedText;
        }
        if (category != nullptr) {
            if (!out.empty()) {
                out += shape.separator;
            }
            out += shownName(category->localName, category->displayName);
            if (!count.empty()) {
                out += shape.separator;
                out += count;
            }
        }
        // The leading " · " of the pinned text is no part of a header that starts with it.
        if (!shape.source && out.starts_with(u" · ")) {
            out.erase(0, 3);
        }
        if (out.empty() || textFits(out, TextStyle::Small, width)) {
            return;
        }
    }
}

void drawButtons(const OverlayModel& state, FrameOutput& out, const Rect& card, float cl, float cr,
                 bool collected) {
    const float j = card.bottom - 76.0f;
    const float half = (cr - cl - 8.0f) * 0.5f + cl;
    const StringTable& strings = state.strings;
    const Rect collect{cl, j, half, j + 32.0f};
    drawButton(state, out, CommandId::ToggleCollected, collect,
               strings.translate(collected ? "ui.collected_c" : "ui.mark_collected_c"), collected,
               hoveredOver(state, collect), kTeal);
    const Rect teleport{half + 8.0f, j, cr, j + 32.0f};
    drawButton(state, out, CommandId::Teleport, teleport, strings.translate("ui.teleport_here_g"),
               true, hoveredOver(state, teleport), kTeleportAccent);
    const Rect calibrate{cl, j + 38.0f, cr, j + 64.0f};
    drawButton(state, out, CommandId::Calibrate, calibrate,
               strings.translate("ui.calibrate_align_this_pin_to_player"), false,
               hoveredOver(state, calibrate), kCalibrateAccent);
}

void drawKeyHint(const OverlayModel& state, FrameOutput& out, const Rect& card, float cl,
                 float cr) {
    const Rect hint{cl, card.bottom - 30.0f, cr, card.bottom - 6.0f};
    out.drawList.fillRoundedRect(hint, 5.0f, colorOf(22, 32, 51, 0.90f));
    LayerScratch& scratch = out.layerScratch;
    formatWideInto(scratch.line, kLineBudget,
                   state.strings.translate("ui.ls_toggle_collected_ls_teleport"),
                   scratch.collectKey.of(state.settings.quick_collect_key),
                   scratch.teleportKey.of(state.settings.quick_teleport_key));
    out.drawList.text(scratch.line, hint, TextStyle::Button, colorOf(kCyan, 0.96f));
}

// The note of the card's marker as drawn: its text (the typed one while typing, with a caret) and
// the room it and its button take.
struct NoteBlock {
    bool typing = false;
    bool shown = false;  // a note line is drawn
    float lineHeight = 0.0f;
    float height = 0.0f;  // all of it: the button (menu open) and the note line
};

NoteBlock noteBlock(const OverlayModel& state, FrameOutput& out, MarkerRef selected, float width) {
    NoteBlock block;
    block.typing = state.noteActive && state.noteMarker == selected;
    const std::string* note = state.markers.noteOf(selected);
    std::u16string& text = out.layerScratch.note;
    if (block.typing) {
        text.assign(state.noteText.empty() ? state.strings.translate("ui.typing_note_hint")
                                           : std::u16string_view(state.noteText));
        if (!state.noteText.empty()) {
            text += u'|';
        }
    } else if (note != nullptr) {
        formatWideInto(text, kNoteBudget, state.strings.translate("ui.note_ls"), toWide(*note));
    }
    block.shown = block.typing || note != nullptr;
    if (block.shown) {
        const auto lines = static_cast<float>(estimatedBodyLines(text, width - 12.0f));
        block.lineHeight = lines * kBodyLineHeight + 6.0f;
        block.height += block.lineHeight + 6.0f;
    }
    if (state.menuOpen) {
        block.height += kNoteButtonHeight;
    }
    return block;
}

// The note line under the guide text and, with the menu open, the note button: drawn upwards
// from `bottom`; the new bottom of the guide text.
float drawNote(const OverlayModel& state, FrameOutput& out, MarkerRef selected,
               const NoteBlock& block, float cl, float cr, float bottom) {
    const StringTable& strings = state.strings;
    if (state.menuOpen) {
        const Rect button{cl, bottom - 22.0f, cr, bottom + 2.0f};
        drawButton(state, out, CommandId::NoteButton, button,
                   strings.translate(block.typing ? "ui.keep_note_enter"
                                     : state.markers.noteOf(selected) != nullptr ? "ui.edit_note_e"
                                                                                 : "ui.add_note_e"),
                   block.typing, hoveredOver(state, button), kNoteMarkColor);
        bottom -= kNoteButtonHeight;
    }
    if (!block.shown) {
        return bottom;
    }
    DrawList& list = out.drawList;
    const Rect box{cl, bottom - block.lineHeight, cr, bottom};
    if (block.typing) {
        list.fillRoundedRect(box, 5.0f, colorOf(22, 30, 47, 0.96f));
        list.strokeRoundedRect(box, 5.0f, colorOf(kNoteMarkColor, 1.0f), 1.4f);
    }
    list.pushClip(box);
    list.text(out.layerScratch.note,
              Rect{cl + 6.0f, box.top + 3.0f, cr - 6.0f, box.top + kGuideLayoutHeight},
              TextStyle::Body,
              block.typing && state.noteText.empty() ? colorOf(112, 132, 166, 0.95f)
                                                     : colorOf(kNoteMarkColor, 1.0f));
    list.popClip();
    return box.top - 6.0f;
}

}  // namespace

float detailCardHeight(bool menuOpen, size_t guideLines, float extraHeight) {
    const float cap = menuOpen ? kOpenCardHeight : kClosedCardHeight;
    const float lines = static_cast<float>(std::max<size_t>(guideLines, 1));
    return std::min(kGuideOffset + lines * kBodyLineHeight + kGuideGap + footerHeight(menuOpen),
                    cap) +
           extraHeight;
}

Rect detailCardRect(float viewWidth, bool menuOpen, const Rect& trackerRect, size_t guideLines,
                    float extraHeight) {
    const float width = detailCardWidth(viewWidth);
    Rect card{viewWidth - width - 22.0f, kCardTop, viewWidth - 22.0f,
              kCardTop + detailCardHeight(menuOpen, guideLines, extraHeight)};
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

Rect placeCardClearOfPin(const Rect& card, float pinX, float pinY, float pinRadius,
                         const Rect& label, float viewWidth, float viewHeight, const Rect& menu,
                         const Rect& tracker) {
    const float clearance = pinRadius + kPinClearance;
    auto coversPin = [&](const Rect& box) {
        const float dx = std::max({box.left - pinX, 0.0f, pinX - box.right});
        const float dy = std::max({box.top - pinY, 0.0f, pinY - box.bottom});
        return dx * dx + dy * dy < clearance * clearance;
    };
    if (!coversPin(card)) {
        return card;
    }
    const float width = card.width();
    const float height = card.height();
    const float belowTop = pinY + clearance;
    const float aboveTop = pinY - clearance - height;
    // Below or above the pin the card may also slide sideways: to end just left of the tracker,
    // to start just right of the menu, or to stand centred over the pin.
    const float slides[] = {card.left, tracker.left - kViewMargin - width, menu.right + kViewMargin,
                            pinX - width / 2};
    std::array<Rect, 10> places;
    size_t count = 0;
    for (float top : {belowTop, aboveTop}) {
        for (float left : slides) {
            places[count++] = Rect{left, top, left + width, top + height};
        }
    }
    places[count++] = Rect{pinX - clearance - width, card.top, pinX - clearance, card.bottom};
    places[count++] = Rect{pinX + clearance, card.top, pinX + clearance + width, card.bottom};
    // Of the places inside the view (below the banner), those off the menu come first (the menu
    // is drawn over the card and would hide its buttons), then those off the tracker (the card
    // would hide it), then those that leave the label's place free, then the least moved.
    Rect best = card;
    bool found = false;
    std::tuple<bool, bool, bool, float> bestRank;
    for (const Rect& place : places) {
        if (place.left < kViewMargin || place.right > viewWidth - kViewMargin ||
            place.top < kCardTop || place.bottom > viewHeight - kViewMargin || coversPin(place)) {
            continue;
        }
        const std::tuple<bool, bool, bool, float> rank{
            overlapsAnyPanel(place, std::span(&menu, 1)),
            overlapsAnyPanel(place, std::span(&tracker, 1)),
            overlapsAnyPanel(label, std::span(&place, 1)),
            std::fabs(place.left - card.left) + std::fabs(place.top - card.top)};
        if (!found || rank < bestRank) {
            found = true;
            best = place;
            bestRank = rank;
        }
    }
    return best;
}

void drawDetailCard(const OverlayModel& state, FrameOutput& out, const PlayerState& player,
                    MarkerRef selected) {
    const Marker* marker = state.markers.marker(selected);
    if (marker == nullptr) {
        out.cardRect = Rect{};
        return;
    }
    const Category* category = state.markers.categoryOf(selected);
    const bool pinned = selected == state.pinned;
    const bool collected = state.markers.progress.isCollected(marker->key);
    const uint32_t accent = category != nullptr ? category->color : kCyan;
    const std::u16string& desc = shownName(marker->localDesc, marker->displayDesc);
    const bool hasGuide = !desc.empty();
    const std::u16string& guide =
        hasGuide ? desc : state.strings.translate("ui.no_extra_guide_text_for_this");
    // The guide text runs from 14 DIPs inside the left edge to 14 inside the right one.
    const float textWidth = detailCardWidth(state.viewWidth) - 28.0f;
    const size_t guideLines = estimatedBodyLines(guide, textWidth);
    // The place line and the note grow the card by their own height.
    const float placeHeight = state.settings.show_places ? kPlaceLineHeight : 0.0f;
    const NoteBlock note =
        state.settings.marker_notes ? noteBlock(state, out, selected, textWidth) : NoteBlock{};
    Rect card = detailCardRect(state.viewWidth, state.menuOpen, out.trackerRect, guideLines,
                               placeHeight + note.height);
    // The pin under the pointer (drawn by now, its label queued) stays in sight beside the card.
    const PointerDisc& pointer = out.layerScratch.pointerDisc;
    if (pointer.shown) {
        const HoverLabel& label = out.layerScratch.hoverLabel;
        card = placeCardClearOfPin(
            card, pointer.x, pointer.y, pointer.radius,
            label.queued ? hoverLabelBox(label.x, label.y, label.pinRadius, label.text.size())
                         : Rect{},
            state.viewWidth, state.viewHeight,
            state.menuOpen ? menuPanelRect(state.viewWidth, state.viewHeight) : Rect{},
            out.trackerRect);
    }
    out.cardRect = card;
    const float cl = card.left + 14.0f;
    const float ct = card.top + 14.0f;
    const float cr = card.right - 14.0f;
    DrawList& list = out.drawList;
    LayerScratch& scratch = out.layerScratch;

    list.fillRoundedRect(card, 10.0f, colorOf(12, 18, 32, 0.94f));
    list.strokeRoundedRect(card, 10.0f, colorOf(accent, 0.85f), 1.4f);
    drawPin(list, state.atlasMask, selected.source, category, cl + 13.0f, ct + 16.0f, 12.5f,
            collected, false, 1.0f);

    const bool closeButton = state.menuOpen && pinned;
    const Rect header{cl + 34.0f, ct, closeButton ? cr - 28.0f : cr, ct + 16.0f};
    headerText(state, selected, pinned, category, header.width(), scratch.line, scratch.detail);
    list.text(scratch.line, header, TextStyle::Small, colorOf(accent, 1.0f));
    if (closeButton) {
        const Rect close{cr - 24.0f, ct - 2.0f, cr, ct + 20.0f};
        drawButton(state, out, CommandId::CloseCard, close, u"✕", false, hoveredOver(state, close),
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
        coordsTop += kPlaceLineHeight;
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
    float guideBottom = card.bottom - footerHeight(state.menuOpen) - kGuideGap;
    if (state.settings.marker_notes) {
        guideBottom = drawNote(state, out, selected, note, cl, cr, guideBottom);
    }
    list.pushClip(Rect{cl, guideTop, cr, guideBottom});
    const float textTop = guideTop - state.cardScroll;
    list.text(guide, Rect{cl, textTop, cr, textTop + kGuideLayoutHeight}, TextStyle::Body,
              hasGuide ? colorOf(220, 232, 248, 0.96f) : colorOf(112, 131, 163, 0.90f));
    list.popClip();

    if (state.menuOpen) {
        drawButtons(state, out, card, cl, cr, collected);
    } else {
        drawKeyHint(state, out, card, cl, cr);
    }
}

}  // namespace kmap
