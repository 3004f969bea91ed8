#include <algorithm>
#include <string>

#include "i18n/format.h"
#include "model/route.h"
#include "model/view_geometry.h"
#include "ui/primitives.h"
#include "ui/layers.h"

namespace kmap {

namespace {

constexpr uint32_t kRouteColour = 0xFFB020;

}  // namespace

void drawRouteLayer(const OverlayModel& state, FrameOutput& out, const PlayerState& player) {
    const RouteState& route = state.route;
    if (!route.active || route.stops.empty()) {
        return;
    }
    DrawList& list = out.drawList;
    const PinStyle style = pinStyle(state);
    const Color shadow = colorOf(10, 14, 23, 0.80f);
    const Color stroke = colorOf(kRouteColour, 0.95f);
    float px = 0.0f;
    float py = 0.0f;
    const RoutePoint start =
        player.valid ? RoutePoint{player.x, player.y} : RoutePoint{route.originX, route.originY};
    bool havePrevious = projectToView(state, start.x, start.y, px, py);
    if (havePrevious) {
        list.fillCircle(px, py, 6.0f, stroke);
    }
    for (const MarkerRef ref : route.stops) {
        const RoutePoint at = routeStopPosition(state, ref);
        float x = 0.0f;
        float y = 0.0f;
        const bool projected = projectToView(state, at.x, at.y, x, y);
        if (projected && havePrevious) {
            list.line(px, py, x, y, shadow, 5.0f);
            list.line(px, py, x, y, stroke, 2.6f);
        }
        havePrevious = projected;
        px = x;
        py = y;
    }
    std::u16string& number = out.layerScratch.detail;
    for (size_t s = 0; s < route.stops.size(); ++s) {
        const RoutePoint at = routeStopPosition(state, route.stops[s]);
        float x = 0.0f;
        float y = 0.0f;
        if (!projectToView(state, at.x, at.y, x, y)) {
            continue;
        }
        const float bx = x + style.radius + 4.0f;
        const float by = y - style.radius - 4.0f;
        list.fillCircle(bx, by, 9.0f, stroke);
        list.strokeCircle(bx, by, 9.0f, shadow, 1.2f);
        number.clear();
        for (const char c : std::to_string(s + 1)) {
            number.push_back(static_cast<char16_t>(c));
        }
        list.text(number, Rect{bx - 9.0f, by - 9.0f, bx + 9.0f, by + 9.0f}, TextStyle::Button,
                  colorOf(10, 14, 23, 1.0f));
    }
    std::u16string& distance = out.layerScratch.detail;
    formatDistance(routeTotalLength(state, player), distance);
    std::u16string& text = out.layerScratch.line;
    formatWideInto(text, 120, state.strings.translate("route.summary_zu_ls"), route.stops.size(),
                   distance);
    const float width = std::clamp(static_cast<float>(text.size()) * 7.5f + 32.0f, 180.0f, 420.0f);
    const float left = (state.viewWidth - width) / 2.0f;
    const Rect pill{left, state.viewHeight - 62.0f, left + width, state.viewHeight - 34.0f};
    list.fillRoundedRect(pill, 14.0f, colorOf(10, 15, 26, 0.88f));
    list.strokeRoundedRect(pill, 14.0f, stroke, 1.4f);
    list.text(text, pill, TextStyle::Button, colorOf(kWhite, 0.96f));
}

}  // namespace kmap
