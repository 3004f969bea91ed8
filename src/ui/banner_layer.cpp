// The status banner along the top of the open map: source, state, pins drawn this frame, the
// collected count and the keys.

#include <algorithm>

#include "i18n/format.h"
#include "ui/layers.h"
#include "model/places.h"

namespace kmap {

namespace {

constexpr size_t kBannerBudget = 255;  // a 256-unit buffer with its terminator

}  // namespace

void drawStatusBanner(const OverlayModel& state, FrameOutput& out, const PlayerState&) {
    const Settings& settings = state.settings;
    const StringTable& strings = state.strings;
    // The categories keep their collected counts as progress changes: no marker is counted
    // here.
    const ProgressCounts counts = state.markers.progressCounts(settings.source);
    std::u16string_view sourceLabel;
    if (settings.source == DataSource::MapGenie) {
        sourceLabel = u"MapGenie EN";
    } else if (settings.source == DataSource::Both) {
        sourceLabel = strings.translate("ui.gamersky_mapgenie");
    } else {
        sourceLabel = strings.translate("ui.gamersky_zh");
    }
    LayerScratch& scratch = out.layerScratch;
    formatWideInto(scratch.line, kBannerBudget, strings.translate("ui.karvona_overlay_ls_ls_zu_d"),
                   sourceLabel, strings.translate(settings.overlay_enabled ? "ui.on" : "ui.hidden"),
                   out.pinHits.size() + out.clusteredPins, counts.collected, counts.total,
                   scratch.menuKey.of(settings.menu_key),
                   scratch.toggleKey.of(settings.overlay_toggle_key), settings.sync_delay_ms);
    const PlaceFilter& place = state.places.filter;
    if (place.on) {
        // The place filter hides markers the player may look for: the banner says so.
        scratch.line += u"  ·  ";
        formatWideInto(scratch.detail, kBannerBudget, strings.translate("ui.place_filter_ls"),
                       placeName(state, place.source, place.place));
        scratch.line += scratch.detail;
    }
    const float width = std::min(state.viewWidth - 60.0f, 820.0f);
    const float left = (state.viewWidth - width) / 2.0f;
    const Rect rect{left, 14.0f, left + width, 44.0f};
    out.bannerRect = rect;
    DrawList& list = out.drawList;
    list.fillRoundedRect(rect, 15.0f, colorOf(10, 15, 26, 0.84f));
    list.strokeRoundedRect(
        rect, 15.0f,
        settings.overlay_enabled ? colorOf(kCyan, 0.72f) : colorOf(255, 107, 107, 0.72f), 1.2f);
    list.text(scratch.line, rect, TextStyle::Button, colorOf(232, 243, 255, 0.96f));
}

}  // namespace kmap
