#include "ui/menu_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/places.h"
#include "model/view_geometry.h"
#include "ui/primitives.h"
#include "i18n/format.h"

namespace kmap {

namespace {

constexpr Color kRowLabelColor = colorOf(232, 242, 255, 1.0f);
constexpr Color kIdlePillColor = colorOf(27, 35, 54, 0.92f);
constexpr Color kIdleValueColor = colorOf(149, 169, 200, 1.0f);

const Category* categoryAt(const MarkerDatabase& database, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= database.categories.size()) {
        return nullptr;
    }
    return &database.categories[static_cast<size_t>(index)];
}

bool mouseIn(const OverlayModel& state, const Rect& rect) {
    return rect.contains(state.mouseX, state.mouseY);
}

void appendFormatted(std::u16string& out, const char* format, auto... values) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, values...);
    appendAscii(out, buffer);
}

// " [MG]" or " [GS]" after a name while both sources are shown.
void appendSourceSuffix(const OverlayModel& state, int32_t source, std::u16string& out) {
    if (state.settings.source == DataSource::Both) {
        out += source == kSourceMapGenie ? std::u16string_view(u" [MG]")
                                         : std::u16string_view(state.strings.translate("ui.gs"));
    }
}

void drawGroupRow(const OverlayModel& state, FrameOutput& out, const MenuRow& row,
                  const Rect& cell) {
    const MarkerDatabase& database = state.markers.databaseOf(row.source);
    if (row.groupIndex < 0 || static_cast<size_t>(row.groupIndex) >= database.groups.size()) {
        return;
    }
    const Group& group = database.groups[static_cast<size_t>(row.groupIndex)];
    DrawList& list = out.drawList;
    list.fillRect(Rect{cell.left + 3, cell.top + 5, cell.left + 6, cell.bottom - 5},
                  colorOf(group.color, 0.95f));

    std::u16string& label = menuTextBuffer(out);
    label.assign(group.expanded ? u"▾ " : u"▸ ");
    label += shownName(group.localName, group.displayName);
    appendSourceSuffix(state, row.source, label);
    list.text(label, Rect{cell.left + 12, cell.top, cell.right - 68, cell.bottom}, TextStyle::Label,
              colorOf(237, 245, 255, 1.0f));

    int32_t visible = 0;
    for (int32_t index : group.categoryIndices) {
        const Category* category = categoryAt(database, index);
        if (category != nullptr && category->visible) {
            ++visible;
        }
    }
    const Rect pill{cell.right - 58, cell.top + 4, cell.right - 6, cell.bottom - 4};
    list.fillRoundedRect(pill, 4.0f,
                         visible > 0 ? colorOf(kCyan, 0.26f) : colorOf(25, 33, 50, 0.90f));
    std::u16string& count = menuTextBuffer(out);
    count.clear();
    appendFormatted(count, "%d/%zu", visible, group.categoryIndices.size());
    list.text(count, pill, TextStyle::Button,
              visible > 0 ? colorOf(kCyan, 1.0f) : colorOf(110, 128, 160, 1.0f));
}

void drawCategoryRow(const OverlayModel& state, FrameOutput& out, const MenuRow& row,
                     const Rect& cell) {
    const Category* category = categoryAt(state.markers.databaseOf(row.source), row.categoryIndex);
    if (category == nullptr) {
        return;
    }
    DrawList& list = out.drawList;
    const bool visible = category->visible;
    const float bx = cell.left + 16;
    const float by = cell.top + 7.5f;
    const Rect box{bx, by, cell.left + 29, cell.top + 20.5f};
    if (visible) {
        list.fillRoundedRect(box, 3.0f, colorOf(category->color, 0.95f));
        const Color tick = colorOf(9, 13, 22, 1.0f);
        list.line(bx + 2.5f, by + 6.5f, bx + 5.2f, by + 9.5f, tick, 1.8f);
        list.line(bx + 5.2f, by + 9.5f, bx + 10.2f, by + 3.2f, tick, 1.8f);
    } else {
        list.strokeRoundedRect(box, 3.0f, colorOf(71, 90, 123, 0.90f), 1.2f);
    }
    drawPin(list, state.atlasMask, row.source, category, cell.left + 44,
            (cell.top + cell.bottom) / 2, 8.0f, false, false, visible ? 1.0f : 0.45f);
    list.text(shownName(category->localName, category->displayName),
              Rect{cell.left + 58, cell.top, cell.right - 58, cell.bottom}, TextStyle::Small,
              visible ? colorOf(232, 241, 255, 1.0f) : colorOf(124, 140, 168, 0.92f));
    std::u16string& count = menuTextBuffer(out);
    count.clear();
    appendFormatted(count, "%d/%d", category->collected, category->total);
    const bool complete = category->total > 0 && category->collected == category->total;
    list.text(count, Rect{cell.right - 56, cell.top, cell.right - 4, cell.bottom},
              TextStyle::Button, complete ? colorOf(kTeal, 1.0f) : colorOf(140, 160, 194, 0.92f));
}

void drawResultRow(const OverlayModel& state, FrameOutput& out, const PlayerState& player,
                   const MenuRow& row, const Rect& cell) {
    const Marker* marker = state.markers.marker(row.marker);
    if (marker == nullptr) {
        return;
    }
    DrawList& list = out.drawList;
    const bool collected = state.markers.progress.isCollected(marker->key);
    drawPin(list, state.atlasMask, row.marker.source, state.markers.categoryOf(row.marker),
            cell.left + 18, (cell.top + cell.bottom) / 2, 8.0f, collected,
            row.marker == state.pinned, 1.0f);
    list.text(shownName(marker->localTitle, marker->displayTitle),
              Rect{cell.left + 32, cell.top, cell.right - 58, cell.bottom}, TextStyle::Small,
              collected ? colorOf(125, 146, 168, 0.85f) : colorOf(kWhite, 1.0f));
    if (player.valid) {
        const double distance = std::hypot(player.x - (marker->wx + state.settings.offset_wx),
                                           player.y - (marker->wy + state.settings.offset_wy));
        std::u16string& text = menuTextBuffer(out);
        formatDistance(distance, text);
        list.text(text, Rect{cell.right - 58, cell.top, cell.right - 4, cell.bottom},
                  TextStyle::Button, colorOf(kCyan, 0.92f));
    }
}

void drawSettingRow(const OverlayModel& state, FrameOutput& out, const MenuRow& row,
                    const Rect& cell, const Rect& list) {
    DrawList& draw = out.drawList;
    std::u16string& value = menuTextBuffer(out);
    const SettingValue shown = settingValue(state, row.settingId, value);
    const std::u16string& label = settingLabel(state, row.settingId, out.layerScratch.settingLabel);
    const Color valueColor = shown.highlighted ? colorOf(kTeal, 1.0f) : kIdleValueColor;
    if (shown.minus == CommandId::None) {
        draw.text(label, Rect{cell.left + 12, cell.top, cell.right - 78, cell.bottom},
                  TextStyle::Small, kRowLabelColor);
        const Rect pill{cell.right - 72, cell.top + 4, cell.right - 6, cell.bottom - 4};
        draw.fillRoundedRect(pill, 4.0f,
                             shown.highlighted ? colorOf(kTeal, 0.25f) : kIdlePillColor);
        draw.text(value, pill, TextStyle::Button, valueColor);
        return;
    }
    draw.text(label, Rect{cell.left + 12, cell.top, cell.right - 118, cell.bottom},
              TextStyle::Small, kRowLabelColor);
    // A button cut by the list edge would leave a hit area outside the clip.
    if (cell.top >= list.top - 1 && cell.bottom <= list.bottom + 1) {
        const Rect minus{cell.right - 114, cell.top + 3, cell.right - 90, cell.bottom - 3};
        const Rect plus{cell.right - 30, cell.top + 3, cell.right - 6, cell.bottom - 3};
        drawButton(state, out, shown.minus, minus, u"−", false, mouseIn(state, minus), kCyan);
        drawButton(state, out, row.settingId, plus, u"+", false, mouseIn(state, plus), kCyan);
    }
    const Rect pill{cell.right - 88, cell.top + 3, cell.right - 32, cell.bottom - 3};
    draw.fillRoundedRect(pill, 4.0f, shown.highlighted ? colorOf(kTeal, 0.24f) : kIdlePillColor);
    draw.text(value, pill, TextStyle::Button, valueColor);
}

// The Places header, or one place with its collected/total of the shown categories; the place
// the filter shows is highlighted.
void drawPlaceRow(const OverlayModel& state, FrameOutput& out, const MenuRow& row,
                  const Rect& cell) {
    DrawList& list = out.drawList;
    if (row.placeIndex == kPlacesHeader) {
        list.fillRect(Rect{cell.left + 3, cell.top + 5, cell.left + 6, cell.bottom - 5},
                      colorOf(kPlaceColor, 0.95f));
        list.text(state.strings.translate("ui.places"),
                  Rect{cell.left + 12, cell.top, cell.right - 8, cell.bottom}, TextStyle::Label,
                  colorOf(237, 245, 255, 1.0f));
        return;
    }
    const bool chosen = state.places.filter.names(row.source, row.placeIndex);
    if (chosen) {
        list.fillRoundedRect(cell, 5.0f, colorOf(kPlaceColor, 0.22f));
        list.strokeRoundedRect(cell, 5.0f, colorOf(kPlaceColor, 0.95f), 1.2f);
    }
    const ProgressCounts counts = placeCounts(state.places.tally, row.source, row.placeIndex);
    const bool complete = counts.total > 0 && counts.collected >= counts.total;
    list.fillCircle(cell.left + 22, (cell.top + cell.bottom) / 2, 4.5f,
                    colorOf(kPlaceColor, complete ? 0.45f : 1.0f));
    std::u16string& name = menuTextBuffer(out);
    name.assign(placeName(state, row.source, row.placeIndex));
    // With both sources each has its own places, as its own groups: the suffix tells them apart.
    appendSourceSuffix(state, row.source, name);
    list.text(name, Rect{cell.left + 34, cell.top, cell.right - 68, cell.bottom}, TextStyle::Small,
              chosen ? colorOf(kWhite, 1.0f) : colorOf(220, 232, 250, 0.96f));
    std::u16string& count = menuTextBuffer(out);
    count.clear();
    appendFormatted(count, "%d/%d", counts.collected, counts.total);
    list.text(count, Rect{cell.right - 66, cell.top, cell.right - 4, cell.bottom},
              TextStyle::Button, complete ? colorOf(kTeal, 1.0f) : colorOf(140, 160, 194, 0.92f));
}

}  // namespace

std::u16string& menuTextBuffer(FrameOutput& out) {
    return out.layerScratch.menuText;
}

void drawMenuRow(const OverlayModel& state, FrameOutput& out, const PlayerState& player,
                 const MenuRow& row, const Rect& cell, const Rect& list) {
    switch (row.kind) {
        case RowKind::GroupRow:
            drawGroupRow(state, out, row, cell);
            break;
        case RowKind::CategoryRow:
            drawCategoryRow(state, out, row, cell);
            break;
        case RowKind::ResultRow:
            drawResultRow(state, out, player, row, cell);
            break;
        case RowKind::SettingRow:
            drawSettingRow(state, out, row, cell, list);
            break;
        case RowKind::PlaceRow:
            drawPlaceRow(state, out, row, cell);
            break;
    }
}

}  // namespace kmap
