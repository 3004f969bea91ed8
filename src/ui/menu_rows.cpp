#include "ui/menu_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "i18n/format.h"
#include "ui/frame.h"
#include "ui/menu_panel.h"
#include "ui/search.h"

namespace kmap {

namespace {

constexpr Color kRowLabelColor = colorOf(232, 242, 255, 1.0f);
constexpr Color kIdlePillColor = colorOf(27, 35, 54, 0.92f);
constexpr Color kIdleValueColor = colorOf(149, 169, 200, 1.0f);

bool takesSource(DataSource shown, int32_t source) {
    if (source == kSourceMapGenie) {
        return shown == DataSource::MapGenie || shown == DataSource::Both;
    }
    return shown == DataSource::Gamersky || shown == DataSource::Both;
}

const Category* categoryAt(const MarkerDatabase& database, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= database.categories.size()) {
        return nullptr;
    }
    return &database.categories[static_cast<size_t>(index)];
}

bool mouseIn(const OverlayState& state, const Rect& rect) {
    return rect.contains(state.mouseX, state.mouseY);
}

void appendFormatted(std::u16string& out, const char* format, auto... values) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, values...);
    appendAscii(out, buffer);
}

void drawGroupRow(OverlayState& state, const MenuRow& row, const Rect& cell) {
    const MarkerDatabase& database = state.markers.databaseOf(row.source);
    if (row.groupIndex < 0 || static_cast<size_t>(row.groupIndex) >= database.groups.size()) {
        return;
    }
    const Group& group = database.groups[static_cast<size_t>(row.groupIndex)];
    DrawList& list = state.drawList;
    list.fillRect(Rect{cell.left + 3, cell.top + 5, cell.left + 6, cell.bottom - 5},
                  colorOf(group.color, 0.95f));

    std::u16string& label = menuTextBuffer(state);
    label.assign(group.expanded ? u"▾ " : u"▸ ");
    label += shownName(group.localName, group.displayName);
    if (state.settings.source == DataSource::Both) {
        label += row.source == kSourceMapGenie
                     ? std::u16string_view(u" [MG]")
                     : std::u16string_view(state.strings.translate("ui.gs"));
    }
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
    std::u16string& count = menuTextBuffer(state);
    count.clear();
    appendFormatted(count, "%d/%zu", visible, group.categoryIndices.size());
    list.text(count, pill, TextStyle::Button,
              visible > 0 ? colorOf(kCyan, 1.0f) : colorOf(110, 128, 160, 1.0f));
}

void drawCategoryRow(OverlayState& state, const MenuRow& row, const Rect& cell) {
    const Category* category = categoryAt(state.markers.databaseOf(row.source), row.categoryIndex);
    if (category == nullptr) {
        return;
    }
    DrawList& list = state.drawList;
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
    std::u16string& count = menuTextBuffer(state);
    count.clear();
    appendFormatted(count, "%d/%d", category->collected, category->total);
    const bool complete = category->total > 0 && category->collected == category->total;
    list.text(count, Rect{cell.right - 56, cell.top, cell.right - 4, cell.bottom},
              TextStyle::Button, complete ? colorOf(kTeal, 1.0f) : colorOf(140, 160, 194, 0.92f));
}

void drawResultRow(OverlayState& state, const PlayerState& player, const MenuRow& row,
                   const Rect& cell) {
    const Marker* marker = state.markers.marker(row.marker);
    if (marker == nullptr) {
        return;
    }
    DrawList& list = state.drawList;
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
        std::u16string& text = menuTextBuffer(state);
        formatDistance(distance, text);
        list.text(text, Rect{cell.right - 58, cell.top, cell.right - 4, cell.bottom},
                  TextStyle::Button, colorOf(kCyan, 0.92f));
    }
}

// The import row counts the files waiting ("Import 2 files"); every other label is fixed.
const std::u16string& settingLabel(OverlayState& state, CommandId id) {
    if (id != CommandId::ImportProgress) {
        return state.strings.translate(settingLabelKey(id));
    }
    std::u16string& label = state.layerScratch.settingLabel;
    if (state.importWaiting == 1) {
        label = state.strings.translate("ui.import_one_file");
    } else if (state.importWaiting > 0) {
        formatWideInto(label, 96, state.strings.translate("ui.import_files"), state.importWaiting);
    } else {
        label = state.strings.translate("ui.import_no_files");
    }
    return label;
}

void drawSettingRow(OverlayState& state, const MenuRow& row, const Rect& cell, const Rect& list) {
    DrawList& draw = state.drawList;
    std::u16string& value = menuTextBuffer(state);
    const SettingValue shown = settingValue(state, row.settingId, value);
    const std::u16string& label = settingLabel(state, row.settingId);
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
        drawButton(state, shown.minus, minus, u"−", false, mouseIn(state, minus), kCyan);
        drawButton(state, row.settingId, plus, u"+", false, mouseIn(state, plus), kCyan);
    }
    const Rect pill{cell.right - 88, cell.top + 3, cell.right - 32, cell.bottom - 3};
    draw.fillRoundedRect(pill, 4.0f, shown.highlighted ? colorOf(kTeal, 0.24f) : kIdlePillColor);
    draw.text(value, pill, TextStyle::Button, valueColor);
}

void appendOnOff(const OverlayState& state, bool on, std::u16string& out) {
    out += state.strings.translate(on ? "ui.on_2" : "ui.off");
}

}  // namespace

std::u16string& menuTextBuffer(OverlayState& state) {
    return state.layerScratch.menuText;
}

void appendAscii(std::u16string& out, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    }
}

const char* settingLabelKey(CommandId id) {
    switch (id) {
        case CommandId::LanguageRow:
            return "ui.language";
        case CommandId::OverlayEnabled:
            return "ui.native_map_marker_overlay";
        case CommandId::DetailOnHover:
            return "ui.show_detail_card_on_hover";
        case CommandId::HideCollected:
            return "ui.hide_collected_markers";
        case CommandId::MapBanner:
            return "ui.top_status_banner_on_map";
        case CommandId::Tracker:
            return "ui.collection_tracker_on_map";
        case CommandId::TrackerPosition:
            return "ui.collection_tracker_position";
        case CommandId::GameSync:
            return "ui.sync_collected_items_from_game";
        case CommandId::MinimapBlips:
            return "ui.minimap_blips_nearest_uncollected";
        case CommandId::NearbyHud:
            return "ui.nearby_collectibles_hud";
        case CommandId::SyncDelayUp:
            return "ui.motion_sync_delay";
        case CommandId::IconScale:
            return "ui.marker_icon_scale";
        case CommandId::MarkerOpacity:
            return "ui.marker_opacity";
        case CommandId::OffsetXUp:
            return "ui.world_x_offset_10m";
        case CommandId::OffsetYUp:
            return "ui.world_y_offset_10m";
        case CommandId::ResetCalibration:
            return "ui.reset_offset_sync_delay";
        case CommandId::ClusterPins:
            return "ui.cluster_crowded_pins";
        case CommandId::Route:
            return "ui.route_nearest_uncollected";
        case CommandId::RouteStopsUp:
            return "ui.route_stops";
        case CommandId::ProgressSlot:
            return "ui.progress_slot";
        case CommandId::ExportProgress:
            return "ui.export_progress";
        case CommandId::ImportProgress:
            return "ui.import_files";
        default:
            return "";
    }
}

SettingValue settingValue(const OverlayState& state, CommandId id, std::u16string& out) {
    const Settings& settings = state.settings;
    out.clear();
    SettingValue value;
    auto onOff = [&](bool on) {
        appendOnOff(state, on, out);
        value.highlighted = on;
    };
    switch (id) {
        case CommandId::LanguageRow:
            out += state.strings.name;
            value.highlighted = true;
            break;
        case CommandId::OverlayEnabled:
            onOff(settings.overlay_enabled);
            break;
        case CommandId::DetailOnHover:
            onOff(settings.show_detail_on_hover);
            break;
        case CommandId::HideCollected:
            onOff(settings.hide_collected);
            break;
        case CommandId::MapBanner:
            onOff(settings.show_map_banner);
            break;
        case CommandId::Tracker:
            onOff(settings.show_tracker);
            break;
        case CommandId::TrackerPosition: {
            if (settings.tracker_x >= 0 && settings.tracker_y >= 0) {
                out += state.strings.translate("ui.custom");
            } else {
                static constexpr const char* kCorners[] = {"tracker.corner.0", "tracker.corner.1",
                                                           "tracker.corner.2", "tracker.corner.3"};
                out += state.strings.translate(kCorners[std::clamp(settings.tracker_corner, 0, 3)]);
            }
            value.highlighted = true;
            break;
        }
        case CommandId::GameSync:
            onOff(settings.game_sync);
            break;
        case CommandId::MinimapBlips:
            if (settings.minimap_blips > 0) {
                appendFormatted(out, "%d", settings.minimap_blips);
            } else {
                out += state.strings.translate("ui.off");
            }
            value.highlighted = settings.minimap_blips > 0;
            break;
        case CommandId::NearbyHud:
            onOff(settings.show_nearby_hud);
            break;
        case CommandId::SyncDelayUp:
            appendFormatted(out, "%dms", settings.sync_delay_ms);
            value.highlighted = settings.sync_delay_ms != 0;
            value.minus = CommandId::SyncDelayDown;
            break;
        case CommandId::IconScale:
            appendFormatted(out, "%.2fx", static_cast<double>(settings.icon_scale));
            value.highlighted = true;
            break;
        case CommandId::MarkerOpacity:
            appendFormatted(out, "%.0f%%", static_cast<double>(settings.overlay_opacity) * 100.0);
            value.highlighted = true;
            break;
        case CommandId::OffsetXUp:
            appendFormatted(out, "%+.0fm", settings.offset_wx);
            value.highlighted = settings.offset_wx != 0.0;
            value.minus = CommandId::OffsetXDown;
            break;
        case CommandId::OffsetYUp:
            appendFormatted(out, "%+.0fm", settings.offset_wy);
            value.highlighted = settings.offset_wy != 0.0;
            value.minus = CommandId::OffsetYDown;
            break;
        case CommandId::ResetCalibration:
            out += state.strings.translate("ui.reset");
            break;
        case CommandId::ClusterPins:
            onOff(settings.cluster_pins);
            break;
        case CommandId::Route:
            onOff(state.route.active);
            break;
        case CommandId::RouteStopsUp:
            appendFormatted(out, "%d", settings.route_stops);
            value.highlighted = true;
            value.minus = CommandId::RouteStopsDown;
            break;
        case CommandId::ProgressSlot:
            appendFormatted(out, "%d", state.markers.progressSlot);
            value.highlighted = true;
            break;
        case CommandId::ExportProgress:
            out += state.strings.translate("ui.export");
            break;
        case CommandId::ImportProgress:
            out += state.strings.translate("ui.import");
            value.highlighted = state.importWaiting > 0;
            break;
        default:
            break;
    }
    return value;
}

void drawMenuRow(OverlayState& state, const PlayerState& player, const MenuRow& row,
                 const Rect& cell, const Rect& list) {
    switch (row.kind) {
        case RowKind::GroupRow:
            drawGroupRow(state, row, cell);
            break;
        case RowKind::CategoryRow:
            drawCategoryRow(state, row, cell);
            break;
        case RowKind::ResultRow:
            drawResultRow(state, player, row, cell);
            break;
        case RowKind::SettingRow:
            drawSettingRow(state, row, cell, list);
            break;
    }
}

void buildMenuRows(OverlayState& state, const PlayerState& player) {
    std::vector<MenuRow>& rows = state.menuRows;
    rows.clear();
    switch (state.menuTab) {
        case MenuTab::Filters:
            for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
                const MarkerDatabase& database = state.markers.databaseOf(source);
                if (!takesSource(state.settings.source, source) || !database.loaded) {
                    continue;
                }
                for (size_t g = 0; g < database.groups.size(); ++g) {
                    const Group& group = database.groups[g];
                    MenuRow row;
                    row.kind = RowKind::GroupRow;
                    row.source = source;
                    row.groupIndex = static_cast<int32_t>(g);
                    rows.push_back(row);
                    if (!group.expanded) {
                        continue;
                    }
                    for (int32_t categoryIndex : group.categoryIndices) {
                        row.kind = RowKind::CategoryRow;
                        row.categoryIndex = categoryIndex;
                        rows.push_back(row);
                    }
                }
            }
            break;
        case MenuTab::Search:
            if (state.searchDirty) {
                searchMarkers(state.markers, state.settings.source, state.searchText,
                              state.settings.hide_collected, player.x, player.y, kSearchResultLimit,
                              state.strings.locale, state.searchResults);
                state.searchDirty = false;
            }
            for (const MarkerRef& marker : state.searchResults) {
                MenuRow row;
                row.kind = RowKind::ResultRow;
                row.marker = marker;
                rows.push_back(row);
            }
            break;
        case MenuTab::Settings:
            for (CommandId id : kSettingRows) {
                MenuRow row;
                row.kind = RowKind::SettingRow;
                row.settingId = id;
                rows.push_back(row);
            }
            break;
    }
    state.selectedRow =
        rows.empty() ? 0 : std::clamp(state.selectedRow, 0, static_cast<int32_t>(rows.size()) - 1);
}

}  // namespace kmap
