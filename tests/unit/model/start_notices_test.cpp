#include "model/start_notices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../ui/ui_fixture.h"

namespace kmap {
namespace {

// The restore at start-up is told once, on the first frame with the map open, in the
// player's language.
TEST(StartNotices, ARestoredProgressIsToldOnceOnTheOpenMap) {
    auto state = test::makeState();
    state->strings.load("", "en");
    state->mapView.open = false;
    state->restoredProgressDay = "2024-12-19";
    tellRestoredProgress(*state);
    EXPECT_EQ(state->toastTimeLeft, 0.0);
    EXPECT_TRUE(state->toastText.empty());

    state->mapView.open = true;
    tellRestoredProgress(*state);
    EXPECT_EQ(state->toastText, u"Progress restored from the backup of 2024-12-19");
    EXPECT_EQ(state->toastTimeLeft, kRestoredProgressToastSeconds);
    EXPECT_TRUE(state->restoredProgressDay.empty());

    state->toastText.clear();
    state->toastTimeLeft = 0.0;
    tellRestoredProgress(*state);
    EXPECT_TRUE(state->toastText.empty());

    auto french = test::makeState();
    french->strings.load(
        std::filesystem::path(KMAP_SOURCE_DIR) / "assets" / "KarvonaMap" / "data" / "lang", "fr");
    french->restoredProgressDay = "2024-12-19";
    tellRestoredProgress(*french);
    EXPECT_EQ(french->toastText, u"Progression restaurée depuis la sauvegarde du 2024-12-19");

    // With nothing restored, the open map shows no toast.
    auto none = test::makeState();
    tellRestoredProgress(*none);
    EXPECT_TRUE(none->toastText.empty());
    EXPECT_EQ(none->toastTimeLeft, 0.0);
}

}  // namespace
}  // namespace kmap
