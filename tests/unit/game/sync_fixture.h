#pragma once
// An overlay state with a small MapGenie database built in the test, for the game-sync and
// minimap-target tests: markers are given as (id, category index, x, y).

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/marker_store.h"
#include "overlay/game_sync.h"
#include "overlay/minimap_targets.h"
#include "scan_fixture.h"
#include "ui/overlay_state.h"
#include "model/save_notices.h"

namespace kmap::testing {

struct TestMarker {
    int id = 0;
    int category = 0;  // index into the categories of markerJson
    double x = 0.0;
    double y = 0.0;
};

// Categories "Chests" and "Flamingos" in group "Collectibles", "Shop" in "Places" (hidden by
// the core preset unless made visible).
inline std::string markerJson(const std::vector<TestMarker>& markers) {
    std::string json = R"({"groups": [
        {"name": "Collectibles", "categories": [{"id": 1, "name": "Chests"},
                                                {"id": 2, "name": "Flamingos"}]},
        {"name": "Places", "categories": [{"id": 3, "name": "Shop"}]}
    ], "markers": [)";
    for (size_t i = 0; i < markers.size(); ++i) {
        char line[160];
        std::snprintf(line, sizeof line, R"(%s{"id": %d, "catId": %d, "wx": %.3f, "wy": %.3f})",
                      i == 0 ? "" : ",", markers[i].id, markers[i].category + 1, markers[i].x,
                      markers[i].y);
        json += line;
    }
    return json + "]}";
}

class OverlayFolderTest : public PluginFolderTest {
protected:
    void loadMarkers(const std::vector<TestMarker>& markers) {
        state.markers.keyIndex.clear();
        state.markers.progress.collected.clear();
        ASSERT_TRUE(state.markers.databases[1].parse(markerJson(markers), kSourceMapGenie, {}));
        for (Category& category : state.markers.databases[1].categories) {
            category.visible = true;
        }
        state.markers.progress.path = folder / "progress.json";
        state.strings.load(folder / "no_languages", "en");
        state.settings.source = DataSource::MapGenie;
    }
    bool collected(const std::string& key) const { return state.markers.progress.isCollected(key); }
    // One frame of the game sync at `now` (also the save policy's clock), followed by the save
    // step as the overlay's frame runs it; the toast text the sync asks for.
    std::u16string syncFrame(GameSync& sync, double now) {
        clockNow = now;
        for (PendingSave* save : playerSaves(state)) {
            save->clock = [this] { return clockNow; };
        }
        std::u16string toast =
            sync.processGameFinds(state.markers, state.settings, state.strings, bridge);
        tellAndRetrySaves(state);
        return toast;
    }
    // One frame of the minimap target selection.
    void targetsFrame(MinimapTargets& targets, double now, const PlayerState& player) {
        targets.frame(now, state.markers, state.settings, state.mapView.open, player, bridge);
    }
    // Whether a log line contains the text.
    bool anyLog(const std::string& text) const { return host.log.contains(text); }

    OverlayState state;
    double clockNow = 0.0;
};

}  // namespace kmap::testing
