#include "ui/menu_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "i18n/format.h"
#include "model/view_geometry.h"
#include "ui/primitives.h"
#include "ui/layers.h"
#include "ui/menu_rows.h"
#include "model/search.h"
#include "ui/text_measure.h"

namespace kmap {

namespace {

constexpr uint32_t kCloseAccent = 0xFF5E7E;
constexpr uint32_t kMergedAccent = 0xC070FF;
constexpr uint32_t kAllAccent = 0x38D9A9;
constexpr uint32_t kNoneAccent = 0xFF6B6B;
constexpr uint32_t kUnseenAccent = 0xFFAA3B;
constexpr float kScrollThumbMinimum = 26.0f;

// The part of the panel every tab shares, and where the tab's own controls begin.
struct PanelFrame {
    Rect panel;
    float x0 = 0.0f;  // inner left and right edges
    float x1 = 0.0f;
    float y = 0.0f;  // below the tabs
};

bool mouseIn(const OverlayModel& state, const Rect& rect) {
    return rect.contains(state.mouseX, state.mouseY);
}

void button(const OverlayModel& state, FrameOutput& out, CommandId id, const Rect& rect,
            std::u16string_view label, bool active, uint32_t accent) {
    drawButton(state, out, id, rect, label, active, mouseIn(state, rect), accent);
}

PanelFrame drawHeader(const OverlayModel& state, FrameOutput& out) {
    PanelFrame frame;
    frame.panel = menuPanelRect(state.viewWidth, state.viewHeight);
    out.menuRect = frame.panel;
    DrawList& list = out.drawList;
    list.fillRoundedRect(frame.panel, 12.0f,
                         colorOf(11, 16, 28, state.settings.menu_opacity * 0.95f));
    list.strokeRoundedRect(frame.panel, 12.0f, colorOf(kCyan, 0.78f), 1.5f);

    const float x0 = frame.panel.left + 12;
    const float x1 = frame.panel.right - 12;
    float y = frame.panel.top + 12;
    const StringTable& strings = state.strings;
    list.text(strings.translate("ui.karvona_overlay"), Rect{x0, y, x1 - 76, y + 24},
              TextStyle::Title, colorOf(kCyan, 1.0f));
    button(state, out, CommandId::LanguageButton, Rect{x1 - 74, y, x1 - 30, y + 24},
           strings.shortName(), true, kCyan);
    button(state, out, CommandId::CloseMenu, Rect{x1 - 26, y, x1, y + 24}, u"✕", false,
           kCloseAccent);
    y += 26;

    const Rect status{x0, y, x1, y + 18};
    if (state.mapView.open) {
        std::u16string& text = menuTextBuffer(out);
        text.assign(strings.translate("ui.synced_to_native_map"));
        char count[32];
        std::snprintf(count, sizeof count, "%zu", out.pinHits.size() + out.clusteredPins);
        appendAscii(text, count);
        text += strings.translate("ui.pins_visible");
        list.text(text, status, TextStyle::Small, colorOf(kTeal, 0.96f));
    } else {
        list.text(strings.translate("ui.open_world_map_hint"), status, TextStyle::Small,
                  colorOf(155, 176, 206, 0.90f));
    }
    y += 24;

    static constexpr const char* kTabKeys[] = {"ui.filters", "ui.search", "ui.settings"};
    static constexpr CommandId kTabCommands[] = {CommandId::FiltersTab, CommandId::SearchTab,
                                                 CommandId::SettingsTab};
    const float tabWidth = (x1 - x0 - 10) / 3;
    for (int i = 0; i < 3; ++i) {
        const float left = x0 + static_cast<float>(i) * (tabWidth + 5);
        button(state, out, kTabCommands[i], Rect{left, y, left + tabWidth, y + 28},
               strings.translate(kTabKeys[i]), static_cast<int>(state.menuTab) == i, kPink);
    }
    frame.x0 = x0;
    frame.x1 = x1;
    frame.y = y + 36;
    return frame;
}

float drawFilterControls(const OverlayModel& state, FrameOutput& out, const PanelFrame& frame) {
    const float x0 = frame.x0;
    float y = frame.y;
    const StringTable& strings = state.strings;
    const DataSource source = state.settings.source;
    const float sourceWidth = (frame.x1 - x0 - 10) / 3;
    auto sourceRect = [&](int i) {
        const float left = x0 + static_cast<float>(i) * (sourceWidth + 5);
        return Rect{left, y, left + sourceWidth, y + 26};
    };
    button(state, out, CommandId::SourceGamersky, sourceRect(0), strings.translate("ui.gamersky"),
           source == DataSource::Gamersky, kPink);
    button(state, out, CommandId::SourceMapGenie, sourceRect(1), u"MapGenie",
           source == DataSource::MapGenie, kCyan);
    button(state, out, CommandId::SourceBoth, sourceRect(2), strings.translate("ui.merged"),
           source == DataSource::Both, kMergedAccent);
    y += 32;

    const float presetWidth = (frame.x1 - x0 - 12) / 4;
    auto presetRect = [&](int i) {
        const float left = x0 + static_cast<float>(i) * (presetWidth + 4);
        return Rect{left, y, left + presetWidth, y + 25};
    };
    button(state, out, CommandId::CorePreset, presetRect(0), strings.translate("ui.core"), false,
           kPink);
    button(state, out, CommandId::AllPreset, presetRect(1), strings.translate("ui.all"), false,
           kAllAccent);
    button(state, out, CommandId::NonePreset, presetRect(2), strings.translate("ui.none"), false,
           kNoneAccent);
    button(state, out, CommandId::UnseenPreset, presetRect(3), strings.translate("ui.unseen"),
           state.settings.hide_collected, kUnseenAccent);
    return y + 32;
}

// The placeholder's magnifier is drawn as a ring and a handle: the text's own glyph (U+1F50D)
// is missing from most fonts but the emoji ones (a box under Wine without "Segoe UI").
void drawSearchPlaceholder(DrawList& list, std::u16string_view text, const Rect& layout) {
    constexpr std::u16string_view kMagnifier = u"\U0001F50D";
    const Color color = colorOf(112, 132, 166, 0.95f);
    if (text.substr(0, kMagnifier.size()) == kMagnifier) {
        text.remove_prefix(kMagnifier.size());
    }
    while (!text.empty() && text.front() == u' ') {
        text.remove_prefix(1);
    }
    const float cx = layout.left + 5.5f;
    const float cy = (layout.top + layout.bottom) / 2 - 1.5f;
    list.strokeCircle(cx, cy, 4.5f, color, 1.6f);
    list.line(cx + 3.2f, cy + 3.2f, cx + 7.0f, cy + 7.0f, color, 2.0f);
    list.text(text, Rect{layout.left + 17, layout.top, layout.right, layout.bottom},
              TextStyle::Label, color);
}

float drawSearchControls(const OverlayModel& state, FrameOutput& out, const PanelFrame& frame) {
    const float x0 = frame.x0;
    const float x1 = frame.x1;
    float y = frame.y;
    DrawList& list = out.drawList;
    const bool hasText = !state.searchText.empty();
    const float right = hasText ? x1 - 28 : x1;
    const Rect box{x0, y, right, y + 30};
    // The box is no button, but clicks on it focus the search like one.
    out.buttonHits.push_back(
        ButtonHit{CommandId::SearchBox, box.left, box.top, box.right, box.bottom});
    list.fillRoundedRect(box, 6.0f, colorOf(22, 30, 47, 0.96f));
    if (state.searchActive) {
        list.strokeRoundedRect(box, 6.0f, colorOf(kCyan, 1.0f), 1.5f);
    } else {
        list.strokeRoundedRect(box, 6.0f, colorOf(47, 63, 94, 1.0f), 1.0f);
    }
    const Rect textRect{x0 + 9, y, right - 8, y + 30};
    if (hasText) {
        std::u16string& text = menuTextBuffer(out);
        text.assign(state.searchText);
        if (state.searchActive) {
            text += u'|';
        }
        list.text(text, textRect, TextStyle::Label, colorOf(kWhite, 1.0f));
    } else if (state.searchActive) {
        list.text(u"|", textRect, TextStyle::Label, colorOf(112, 132, 166, 0.95f));
    } else {
        drawSearchPlaceholder(
            list, state.strings.translate("ui.search_markers_categories_or_click"), textRect);
    }
    if (hasText) {
        button(state, out, CommandId::SearchClear, Rect{x1 - 24, y + 2, x1, y + 28}, u"✕", false,
               kCloseAccent);
    }
    y += 36;

    const bool chinese = chineseSearchTags(state.settings);
    // Each tag is as wide as its label needs plus an equal share of the rest, so that a long
    // label ("Safehouse") is not cut beside short ones; labels too long for that share alike.
    constexpr int kTags = 5;
    constexpr float kTagPadding = 6;
    const float room = x1 - x0 - 16;
    float widths[kTags];
    float needed = 0;
    for (int tag = 0; tag < kTags; ++tag) {
        widths[tag] = estimatedTextWidth(state.strings.translate(searchTagKey(chinese, tag)),
                                         TextStyle::Button) +
                      kTagPadding;
        needed += widths[tag];
    }
    float left = x0;
    for (int tag = 0; tag < kTags; ++tag) {
        const float width = needed <= room ? widths[tag] + (room - needed) / kTags : room / kTags;
        button(state, out, searchTagCommand(tag), Rect{left, y, left + width, y + 24},
               state.strings.translate(searchTagKey(chinese, tag)),
               std::u16string_view(state.searchText) == searchTagText(chinese, tag), kCyan);
        left += width + 4;
    }
    return y + 30;
}

void drawList(const OverlayModel& state, FrameOutput& out, const PlayerState& player,
              const Rect& panel, float top) {
    out.menuListRect = Rect{panel.left + 6, top, panel.right - 6, panel.bottom - 50};
    const Rect& list = out.menuListRect;
    const float visible = std::max(list.bottom - list.top, 1.0f);
    const int32_t rows = static_cast<int32_t>(state.menuRows.size());
    const float content = static_cast<float>(rows) * kMenuRowHeight;
    out.menuScrollMax = std::max(content - visible, 0.0f);
    // The list is drawn at the model's scroll held within it; the frame hands that back.
    out.menuDrawn = true;
    out.drawnMenuScroll = std::clamp(state.menuScroll, 0.0f, out.menuScrollMax);
    const float scroll = out.drawnMenuScroll;

    DrawList& draw = out.drawList;
    draw.pushClip(list);
    const int32_t first = std::max(static_cast<int32_t>(scroll / kMenuRowHeight), 0);
    const int32_t last =
        std::min(1 + static_cast<int32_t>((scroll + visible) / kMenuRowHeight), rows - 1);
    for (int32_t i = first; i <= last; ++i) {
        const float rowTop = list.top + kMenuRowHeight * static_cast<float>(i) - scroll;
        const Rect cell{list.left + 4, rowTop + 1, list.right - 8, rowTop + 29};
        const MenuRow& row = state.menuRows[static_cast<size_t>(i)];
        if (mouseIn(state, cell) && mouseIn(state, list)) {
            draw.fillRoundedRect(cell, 5.0f, colorOf(28, 40, 64, 0.94f));
        } else if (row.kind == RowKind::GroupRow || row.kind == RowKind::SettingRow ||
                   (row.kind == RowKind::PlaceRow && row.placeIndex == kPlacesHeader)) {
            draw.fillRoundedRect(cell, 5.0f, colorOf(19, 27, 44, 0.85f));
        }
        drawMenuRow(state, out, player, row, cell, list);
    }
    if (out.menuScrollMax > 1.0f) {
        const float thumb = std::max(visible / content * visible, kScrollThumbMinimum);
        const float thumbTop = scroll / out.menuScrollMax * (visible - thumb) + list.top;
        draw.fillRoundedRect(Rect{list.right - 5, thumbTop, list.right - 1, thumbTop + thumb}, 2.0f,
                             colorOf(kCyan, 0.45f));
    }
    draw.popClip();
}

void drawFooter(const OverlayModel& state, FrameOutput& out, const Rect& panel) {
    DrawList& list = out.drawList;
    const Rect footer{panel.left + 10, panel.bottom - 44, panel.right - 10, panel.bottom - 6};
    list.line(footer.left, footer.top, footer.right, footer.top, colorOf(36, 49, 74, 1.0f), 1.0f);
    const std::u16string& hint = state.strings.translate("ui.click_map_to_return_tab_source");
    const Color color = colorOf(143, 165, 200, 0.95f);
    const size_t split = evenSeparatorSplit(hint);
    // Every item of the hint stays readable: one that does not fit on one line takes two.
    if (textFits(hint, TextStyle::Button, footer.width()) || split == std::u16string::npos) {
        list.text(hint, footer, TextStyle::Button, color);
        return;
    }
    const float middle = (footer.top + footer.bottom) / 2;
    const std::u16string_view whole(hint);
    list.text(whole.substr(0, split), Rect{footer.left, footer.top + 1, footer.right, middle + 1},
              TextStyle::Button, color);
    list.text(whole.substr(split + kHintSeparator.size()),
              Rect{footer.left, middle, footer.right, footer.bottom}, TextStyle::Button, color);
}

}  // namespace

Rect menuPanelRect(float viewWidth, float viewHeight) {
    return Rect{20.0f, 54.0f, 20.0f + std::clamp(0.21f * viewWidth, 330.0f, 395.0f),
                viewHeight - 26.0f};
}

void drawMenuPanel(const OverlayModel& state, FrameOutput& out, const PlayerState& player) {
    const PanelFrame frame = drawHeader(state, out);
    float listTop = frame.y;
    switch (state.menuTab) {
        case MenuTab::Filters:
            listTop = drawFilterControls(state, out, frame);
            break;
        case MenuTab::Search:
            listTop = drawSearchControls(state, out, frame);
            break;
        case MenuTab::Settings:
            break;
    }
    drawList(state, out, player, frame.panel, listTop);
    drawFooter(state, out, frame.panel);
}

}  // namespace kmap
