#include "model/route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>

#include "ui/layers.h"
#include "ui_fixture.h"

namespace kmap {
namespace {

TEST(RouteOrder, VisitsEachStopOnceAndIsNoLongerThanNearestNeighbour) {
    std::mt19937 random(19);
    std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
    int shorter = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const size_t n = 2 + static_cast<size_t>(trial) % 24;
        std::vector<RoutePoint> points(n);
        for (RoutePoint& p : points) {
            p = RoutePoint{coordinate(random), coordinate(random)};
        }
        std::vector<int32_t> greedy;
        std::vector<int32_t> improved;
        orderRoute(0.0, 0.0, points, greedy, false);
        orderRoute(0.0, 0.0, points, improved);
        std::vector<int32_t> sorted = improved;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(sorted[i], static_cast<int32_t>(i)) << "each stop once";
        }
        const double before = routeLength(0.0, 0.0, points, greedy);
        const double after = routeLength(0.0, 0.0, points, improved);
        EXPECT_LE(after, before + 1e-9);
        shorter += after < before - 1e-6 ? 1 : 0;
    }
    EXPECT_GT(shorter, 20) << "2-opt improves many greedy orders";
}

TEST(RouteOrder, TwoOptUndoesACrossing) {
    // Nearest neighbour goes 0 -> 1 -> 2 -> 3 and crosses itself; the best open path does not.
    const std::vector<RoutePoint> points = {{1, 0}, {3, 1}, {3, -1.2}, {10, 1.3}};
    std::vector<int32_t> order;
    orderRoute(0, 0, points, order, false);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3}));
    orderRoute(0, 0, points, order);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 2, 1, 3}));
}

std::unique_ptr<OverlayState> routeState() {
    auto state = test::makeState();
    state->settings.source = DataSource::Both;
    // A line of markers 10 m apart east of the origin, in both sources; every fifth hidden.
    for (int i = 1; i <= 40; ++i) {
        test::addMarker(*state, i % 2 == 0 ? kSourceGamersky : kSourceMapGenie, 10.0 * i,
                        (i % 3) * 4.0, i % 5 == 0 ? 1 : 0, u"Stop");
    }
    state->route.active = true;
    return state;
}

double distanceOf(const OverlayState& state, MarkerRef ref, double x, double y) {
    const Marker* marker = state.markers.marker(ref);
    return std::hypot(marker->wx - x, marker->wy - y);
}

TEST(Route, TheNearestAllowedMarkersInAShortOrder) {
    for (const int32_t stops : {2, 8, 25}) {
        SCOPED_TRACE(stops);
        auto state = routeState();
        state->settings.route_stops = stops;
        // The nearest markers of each source: two collected, one of a hidden source.
        state->markers.progress.collected.insert(markerKey(kSourceGamersky, 1));
        state->markers.progress.collected.insert(markerKey(kSourceMapGenie, 2));
        updateRoute(*state, test::playerAt(0, 0));
        const RouteState& route = state->route;
        ASSERT_EQ(route.stops.size(), static_cast<size_t>(stops));
        double farthest = 0.0;
        std::set<std::pair<int32_t, int32_t>> seen;
        for (const MarkerRef ref : route.stops) {
            EXPECT_TRUE(routeStopAllowed(*state, ref));
            EXPECT_TRUE(seen.emplace(ref.source, ref.index).second) << "once";
            farthest = std::max(farthest, distanceOf(*state, ref, 0, 0));
        }
        // No allowed marker left out is nearer than the farthest stop.
        for (int32_t source : {kSourceGamersky, kSourceMapGenie}) {
            const auto& markers = state->markers.databaseOf(source).markers;
            for (size_t i = 0; i < markers.size(); ++i) {
                const MarkerRef ref{source, static_cast<int32_t>(i)};
                if (routeStopAllowed(*state, ref) && !seen.count({source, ref.index})) {
                    EXPECT_GE(distanceOf(*state, ref, 0, 0), farthest);
                }
            }
        }
    }
}

TEST(Route, CollectingAStopDropsItAndExtendsAndMovingFarPlansAgain) {
    auto state = routeState();
    const PlayerState start = test::playerAt(0, 0);
    updateRoute(*state, start);
    ASSERT_EQ(state->route.stops.size(), 8u);
    const std::vector<MarkerRef> first = state->route.stops;
    updateRoute(*state, start);
    EXPECT_EQ(state->route.plans, 1u) << "nothing changed";

    const Marker* collected = state->markers.marker(first[2]);
    state->markers.progress.collected.insert(collected->key);
    updateRoute(*state, test::playerAt(30, 0));
    const std::vector<MarkerRef>& after = state->route.stops;
    EXPECT_EQ(after.size(), 8u);
    EXPECT_EQ(std::count(after.begin(), after.end(), first[2]), 0);
    for (size_t i = 0; i < first.size(); ++i) {
        if (i != 2) {
            EXPECT_NE(std::find(after.begin(), after.end(), first[i]), after.end()) << i;
        }
    }
    EXPECT_DOUBLE_EQ(state->route.originX, 0.0) << "planned again from the same place";

    // Hiding a category drops its stops too.
    state->markers.databaseOf(kSourceGamersky).categories[0].visible = false;
    updateRoute(*state, test::playerAt(30, 0));
    for (const MarkerRef ref : state->route.stops) {
        EXPECT_EQ(ref.source, kSourceMapGenie);
    }
    const uint64_t plans = state->route.plans;
    updateRoute(*state, test::playerAt(49.9, 0));
    EXPECT_EQ(state->route.plans, plans);
    updateRoute(*state, test::playerAt(50.0, 0));
    EXPECT_EQ(state->route.plans, plans + 1);
    EXPECT_DOUBLE_EQ(state->route.originX, 50.0);
}

TEST(Route, CompassArrowsNorthUp) {
    struct Case {
        double dx;
        double dy;
        char16_t arrow;
    };
    for (const Case c : {Case{0, 10, u'↑'}, Case{10, 10, u'↗'}, Case{10, 0, u'→'},
                         Case{10, -10, u'↘'}, Case{0, -10, u'↓'}, Case{-10, -10, u'↙'},
                         Case{-10, 0, u'←'}, Case{-10, 10, u'↖'}, Case{1, 10, u'↑'}}) {
        EXPECT_EQ(compassArrow(5, 5, 5 + c.dx, 5 + c.dy), c.arrow) << c.dx << "," << c.dy;
    }
}

TEST(Route, DrawnOnTheMapAndAsTheHudsFirstRow) {
    auto state = routeState();
    state->route.active = false;
    state->settings.route_stops = 3;
    const PlayerState player = test::playerAt(0, 0);
    state->route.active = true;
    updateRoute(*state, player);
    drawFrame(*state, player, 1920.0f, 1080.0f);
    const auto texts = test::textsOf(state->drawList);
    for (const char* number : {"1", "2", "3"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), number), texts.end()) << number;
    }
    const double length = routeTotalLength(*state, player);
    // (10, 4), (20, 8), (30, 0)
    EXPECT_NEAR(length, 2.0 * std::hypot(10.0, 4.0) + std::hypot(10.0, 8.0), 1e-9);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Route: 3 stops · 34 m"), texts.end());

    // With the map closed the route is the HUD's first row, also with the nearby HUD off.
    state->mapView.open = false;
    for (const bool nearby : {false, true}) {
        state->settings.show_nearby_hud = nearby;
        drawFrame(*state, player, 1920.0f, 1080.0f);
        const auto hud = test::textsOf(state->drawList);
        ASSERT_GE(hud.size(), 3u);
        EXPECT_EQ(hud[0], nearby ? "Nearby Collectibles" : "Route");
        EXPECT_EQ(hud[1], "Route 1/3: Stop");
        EXPECT_EQ(hud[2], "11 m →");
        EXPECT_EQ(hud.size(), nearby ? 9u : 3u);
        // The nearby rows leave out the route's next stop (11 m), which the route row names.
        if (nearby) {
            EXPECT_EQ(std::count(hud.begin(), hud.end(), "11 m"), 0)
                << ::testing::PrintToString(hud);
            EXPECT_EQ(hud[4], "22 m");
        }
    }
}

// A generous width of a line of text at `size` DIPs: a full em for CJK and full-width forms,
// 0.62 em for the rest (wider than the average Latin letter of the HUD's faces).
float roughWidth(std::u16string_view text, float size) {
    float width = 0.0f;
    for (const char16_t unit : text) {
        width += size * (unit >= 0x2E80 ? 1.0f : 0.62f);
    }
    return width;
}

TEST(Route, TheHudRowInTheShippedLanguagesFitsTheEnglishPanel) {
    struct Case {
        const char* language;
        const char* title;
        const char* row;
    };
    const Case cases[] = {
        {"en", "Route", "Route 1/25: Stop"},
        {"fr", "Itinéraire", "Étape 1/25 : Stop"},
        {"zh", "路线", "路线 1/25：Stop"},
    };
    const PlayerState player = test::playerAt(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        auto state = routeState();
        state->strings.load(
            std::filesystem::path(KMAP_SOURCE_DIR) / "assets" / "KarvonaMap" / "data" / "lang",
            c.language);
        state->settings.route_stops = 25;
        state->mapView.open = false;
        updateRoute(*state, player);
        drawFrame(*state, player, 1920.0f, 1080.0f);
        const DrawList& list = state->drawList;
        ASSERT_FALSE(list.commands().empty());
        // The panel of one row, as in English.
        const Rect panel = list.commands()[0].rect();
        EXPECT_EQ(panel, (Rect{1920 - 290, 20, 1920 - 20, 56 + 28}));
        EXPECT_EQ(test::textsOf(list), (std::vector<std::string>{c.title, c.row, "11 m →"}));
        for (const DrawCommand& command : list.commands()) {
            if (command.kind != DrawKind::Text) {
                continue;
            }
            const std::u16string_view text = list.textOf(command);
            SCOPED_TRACE(toNarrow(text));
            const Rect box = command.rect();
            EXPECT_TRUE(box.left >= panel.left && box.right <= panel.right &&
                        box.top >= panel.top && box.bottom <= panel.bottom);
            EXPECT_LE(roughWidth(text, 11.0f), box.width());
        }
        // A long title is cut at its box, never drawn over the distance.
        const DrawCommand* row = test::findText(list, toWide(c.row));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->textOptions & kTextClip, kTextClip);
        EXPECT_LE(row->x1, test::findText(list, u"11 m →")->x0);
    }
}

}  // namespace
}  // namespace kmap
