#include "model/clusters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "model/frame_decisions.h"
#include "ui/cluster_layer.h"
#include "ui/layers.h"
#include "ui/hover_label.h"
#include "ui/pins_layer.h"
#include "ui_fixture.h"

namespace kmap {
namespace {

// The clusters of the last frame as sets of markers, keyed by nothing but their content.
std::set<std::vector<std::pair<int32_t, int32_t>>> partition(const OverlayState& state) {
    std::set<std::vector<std::pair<int32_t, int32_t>>> sets;
    for (const ClusterHit& hit : state.clusterHits) {
        const PinCluster& cluster = state.clusters.clusters[static_cast<size_t>(hit.cluster)];
        std::vector<std::pair<int32_t, int32_t>> members;
        for (uint32_t m = 0; m < cluster.memberCount; ++m) {
            const MarkerRef ref = state.clusters.members[cluster.firstMember + m];
            members.emplace_back(ref.source, ref.index);
        }
        sets.insert(members);
    }
    return sets;
}

void frame(OverlayState& state) {
    state.pinHits.clear();
    state.clusteredPins = 0;
    state.drawList.clear();
    decidePinClusters(state);
    drawPinsLayer(state, state);
    drawHoverLabel(state, state);
}

// A block of columns x rows markers `step` metres apart from (x, y), categories cycling
// through `categories` visible ones.
void addBlock(OverlayState& state, int columns, int rows, double x, double y, double step,
              const std::vector<int32_t>& categories) {
    int n = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column, ++n) {
            test::addMarker(state, kSourceGamersky, x + step * column, y + step * row,
                            categories[static_cast<size_t>(n) % categories.size()]);
        }
    }
}

std::unique_ptr<OverlayState> clusteredState(float scale = 1.0f) {
    auto state = test::makeState(scale);
    state->settings.cluster_pins = true;
    state->settings.source = DataSource::Gamersky;
    state->mouseX = -500.0f;
    state->mouseY = -500.0f;
    return state;
}

TEST(Clusters, TheSameClustersAfterAPan) {
    struct Case {
        float dx;
        float dy;
    };
    for (const Case c : {Case{1, 0}, Case{0, 1}, Case{-1, -1}, Case{0.5f, 0.25f}, Case{37, -12}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        auto state = clusteredState(0.6f);
        addBlock(*state, 40, 30, 103.7, 91.3, 7.3, {0});
        frame(*state);
        const auto before = partition(*state);
        const std::vector<ClusterHit> hits = state->clusterHits;
        ASSERT_GT(before.size(), 10u);
        state->mapView.matrix[3][0] += c.dx;
        state->mapView.matrix[3][1] += c.dy;
        frame(*state);
        EXPECT_EQ(partition(*state), before);
        EXPECT_EQ(state->clusters.recomputations, 1u) << "a pan does not bin again";
        ASSERT_EQ(state->clusterHits.size(), hits.size());
        for (size_t i = 0; i < hits.size(); ++i) {
            EXPECT_NEAR(state->clusterHits[i].x, hits[i].x + c.dx, 0.01f);
            EXPECT_NEAR(state->clusterHits[i].y, hits[i].y + c.dy, 0.01f);
        }
    }
}

TEST(Clusters, CountsAddUpToTheShownPins) {
    for (const float scale : {0.05f, 0.3f, 1.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        auto state = clusteredState(scale);
        addBlock(*state, 25, 25, 20.0, 20.0, 11.0, {0, 1, 0});  // one in three hidden
        state->markers.progress.collected.insert(markerKey(kSourceGamersky, 3));
        state->pinned = MarkerRef{kSourceGamersky, 0};
        state->settings.cluster_pins = false;
        frame(*state);
        const size_t shown = state->pinHits.size();
        state->settings.cluster_pins = true;
        frame(*state);
        size_t clustered = 0;
        for (const ClusterHit& hit : state->clusterHits) {
            clustered += static_cast<size_t>(hit.count);
        }
        EXPECT_EQ(clustered, state->clusteredPins);
        EXPECT_EQ(state->pinHits.size() + clustered, shown);
        if (scale < 1.0f) {
            EXPECT_FALSE(state->clusterHits.empty());
        }
    }
}

TEST(Clusters, ThePinnedAndHoveredMarkersSplitOut) {
    struct Case {
        int members;
        bool pin;
        bool hover;
        int shownCount;  // the count the cluster then shows; 0: no cluster at all
    };
    for (const Case c : {Case{5, false, false, 5}, Case{5, true, false, 4}, Case{5, false, true, 4},
                         Case{5, true, true, 3}, Case{2, true, false, 0}, Case{3, true, true, 0},
                         Case{1, false, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.members << c.pin << c.hover);
        auto state = clusteredState();
        for (int i = 0; i < c.members; ++i) {
            test::addMarker(*state, kSourceGamersky, 500.0 + i, 400.0 + (i % 2));
        }
        if (c.pin) {
            state->pinned = MarkerRef{kSourceGamersky, 0};
        }
        if (c.hover) {
            state->hovered = MarkerRef{kSourceGamersky, 1};
        }
        frame(*state);
        if (c.shownCount == 0) {
            EXPECT_TRUE(state->clusterHits.empty());
            EXPECT_EQ(state->pinHits.size(), static_cast<size_t>(c.members));
        } else {
            ASSERT_EQ(state->clusterHits.size(), 1u);
            EXPECT_EQ(state->clusterHits[0].count, c.shownCount);
            EXPECT_NE(test::findText(state->drawList, toWide(std::to_string(c.shownCount))),
                      nullptr);
        }
        // The split-out markers keep a hit at their own place, so they stay hovered and pinned.
        for (const MarkerRef ref : {state->pinned, state->hovered}) {
            if (ref.index < 0) {
                continue;
            }
            const bool hit =
                std::any_of(state->pinHits.begin(), state->pinHits.end(), [&](const PinHit& pin) {
                    return pin.index == ref.index && std::abs(pin.x - 500.0f - ref.index) < 0.01f;
                });
            EXPECT_TRUE(hit) << ref.index;
        }
    }
}

TEST(Clusters, ALonePinDrawsAsWithoutClusters) {
    auto state = clusteredState();
    test::addMarker(*state, kSourceGamersky, 500, 400);
    test::addMarker(*state, kSourceGamersky, 900, 400);
    state->markers.progress.collected.insert(markerKey(kSourceGamersky, 2));
    frame(*state);
    DrawList clustered;
    clustered.copyFrom(state->drawList);
    state->settings.cluster_pins = false;
    frame(*state);
    EXPECT_TRUE(clustered.sameAs(state->drawList));
}

TEST(Clusters, BinnedAgainOnlyWhenTheZoomOrTheShownSetChanges) {
    auto state = clusteredState(0.5f);
    addBlock(*state, 10, 10, 100.0, 100.0, 10.0, {0});
    const int32_t other = test::addCategory(*state, kSourceGamersky, 1, 0);
    test::addMarker(*state, kSourceGamersky, 103, 103, other);
    struct Step {
        const char* what;
        void (*change)(OverlayState&);
        uint64_t recomputations;
    };
    const Step steps[] = {
        {"first frame", [](OverlayState&) {}, 1},
        {"nothing changed", [](OverlayState&) {}, 1},
        {"mouse moved", [](OverlayState& s) { s.mouseX = 3.0f; }, 1},
        {"collected while shown",
         [](OverlayState& s) {
             s.markers.progress.collected.insert(markerKey(kSourceGamersky, 1));
         },
         1},
        {"hide collected", [](OverlayState& s) { s.settings.hide_collected = true; }, 2},
        {"category hidden",
         [](OverlayState& s) {
             s.markers.databaseOf(kSourceGamersky).categories[2].visible = false;
         },
         3},
        {"zoomed in",
         [](OverlayState& s) {
             s.mapView.matrix[0][0] = 2.0f;
             s.mapView.matrix[1][1] = 2.0f;
         },
         4},
        {"offset", [](OverlayState& s) { s.settings.offset_wx = 10.0; }, 5},
        {"source", [](OverlayState& s) { s.settings.source = DataSource::Both; }, 6},
    };
    for (const Step& step : steps) {
        step.change(*state);
        frame(*state);
        EXPECT_EQ(state->clusters.recomputations, step.recomputations) << step.what;
    }
}

TEST(ClusterGrid, LevelsHoldAgainstNoise) {
    EXPECT_EQ(clusterGridLevel(16.0, 0, false), 16);
    EXPECT_EQ(clusterGridLevel(16.0 * 1.12, 16, true), 16);  // 0.65 of a step away: held
    EXPECT_EQ(clusterGridLevel(16.0 / 1.12, 16, true), 16);
    EXPECT_EQ(clusterGridLevel(16.0 * 1.2, 16, true), 17);
    EXPECT_DOUBLE_EQ(clusterCellMetres(16), 16.0);
}

TEST(Clusters, HoverFansOutUpTo24AndLabelsLargerOnes) {
    struct Case {
        int members;
        bool fans;
    };
    for (const Case c : {Case{2, true}, Case{10, true}, Case{24, true}, Case{25, false}}) {
        SCOPED_TRACE(c.members);
        auto state = clusteredState();
        std::vector<int32_t> categories;
        for (int i = 0; i < 6; ++i) {
            categories.push_back(test::addCategory(*state, kSourceGamersky, 1, 0));
            state->markers.databaseOf(kSourceGamersky).categories.back().color = 0x100000u * i;
        }
        for (int i = 0; i < c.members; ++i) {
            test::addMarker(*state, kSourceGamersky, 500.0 + (i % 5), 400.0 + (i / 5) * 0.5,
                            categories[static_cast<size_t>(i) % (i < 12 ? 1 : 6)]);
        }
        frame(*state);
        ASSERT_EQ(state->clusterHits.size(), 1u);
        state->mouseX = state->clusterHits[0].x;
        state->mouseY = state->clusterHits[0].y;
        frame(*state);
        if (!c.fans) {
            EXPECT_TRUE(state->clusterFan.empty());
            EXPECT_EQ(state->pinHits.size(), 0u);
            const auto texts = test::textsOf(state->drawList);
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.back(),
                      "25 markers · Category 15 · Category 2 · Category 2 · Category 2 · +4");
            // Four colours of their own on the ring, the remaining two categories grey.
            std::set<float> ringReds;
            for (const DrawCommand& command : state->drawList.commands()) {
                if (command.kind == DrawKind::Line) {
                    ringReds.insert(command.color.r);
                }
            }
            EXPECT_EQ(ringReds.size(), 5u);
            continue;
        }
        ASSERT_EQ(state->clusterFan.size(), static_cast<size_t>(c.members));
        ASSERT_EQ(state->pinHits.size(), static_cast<size_t>(c.members));
        for (size_t i = 0; i < state->pinHits.size(); ++i) {
            for (size_t j = i + 1; j < state->pinHits.size(); ++j) {
                const PinHit& a = state->pinHits[i];
                const PinHit& b = state->pinHits[j];
                EXPECT_GE(std::hypot(a.x - b.x, a.y - b.y), 2.0f * pinStyle(*state).radius);
            }
        }
        // A fanned pin can be hovered, and is drawn where the fan put it.
        const PinHit target = state->pinHits[1];
        state->hovered = MarkerRef{kSourceGamersky, target.index};
        state->mouseX = target.x;
        state->mouseY = target.y;
        frame(*state);
        EXPECT_EQ(state->clusterFan.size(), static_cast<size_t>(c.members)) << "the fan stays";
        float x = 0.0f;
        float y = 0.0f;
        ASSERT_TRUE(fannedPosition(*state, state->hovered, x, y));
        EXPECT_FLOAT_EQ(x, target.x);
        EXPECT_NE(test::findText(state->drawList, u"[Category] Vault"), nullptr);
        // Far away from the fan it folds back.
        state->hovered = MarkerRef{};
        state->mouseX = 1500.0f;
        frame(*state);
        EXPECT_TRUE(state->clusterFan.empty());
        EXPECT_EQ(state->clusterHits.size(), 1u);
    }
}

}  // namespace
}  // namespace kmap
