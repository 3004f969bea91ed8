// karvona-layer-gallery: draws the overlay's layers the way the plug-in draws them (drawFrame,
// the real Direct2D renderer, the shipped data, icons and language files) into PNG files, for
// the scenes the stand-in cannot reach without mouse input: the detail card with the menu open
// and closed, a scrolled guide text, a hovered label, a pinned marker on and off screen, a
// marker without category or guide text, a toast mid-fade, the nearby HUD. Each scene in
// English, French and Chinese.
//
//   karvona-layer-gallery OUT_DIR PLUGIN_FOLDER
//
// Windows only, and only where the presentation keeps the frame's pixels (the layered
// presentation, as under Wine). Exits 1 when a frame could not be drawn or read back.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "i18n/format.h"
#include "overlay/overlay_shell.h"
#include "png.h"
#include "ui/card_layer.h"
#include "ui/frame.h"
#include "ui/overlay_state.h"
#include "model/toast_message.h"
#include "ui/toast.h"

namespace kmap {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kPlayerX = -3296.5;  // the sample world's start
constexpr double kPlayerY = -1147.8;
constexpr float kDipsPerMetre = 0.36f;  // 2,000 m over the view's height, like zoom 2

// The map as the game shows it: centred on the player, north up.
void openMap(MapView& view) {
    view = MapView{};
    view.valid = true;
    view.open = true;
    view.viewportWidth = static_cast<float>(kWidth);
    view.viewportHeight = static_cast<float>(kHeight);
    view.centerX = static_cast<float>(kPlayerX);
    view.centerY = static_cast<float>(kPlayerY);
    view.zoom = 2.0f;
    view.matrix[0][0] = kDipsPerMetre;
    view.matrix[1][1] = -kDipsPerMetre;
    view.matrix[2][2] = 1.0f;
    view.matrix[3][0] = kWidth / 2.0f - view.centerX * kDipsPerMetre;
    view.matrix[3][1] = kHeight / 2.0f + view.centerY * kDipsPerMetre;
    view.matrix[3][3] = 1.0f;
}

struct Language {
    const char* code;
    int32_t source;
};

// The shown source's marker nearest to the player with a guide text, the one with the longest
// guide text, and one far outside the view.
struct Picks {
    MarkerRef nearest;
    MarkerRef longest;
    MarkerRef far;
    MarkerRef onScreen;  // a second marker in view, for the hover label
};

Picks pickMarkers(const OverlayState& state, int32_t source) {
    Picks picks;
    const MarkerDatabase& database = state.markers.databaseOf(source);
    double nearest = 1e300;
    double farthest = 0.0;
    size_t longest = 0;
    for (size_t i = 0; i < database.markers.size(); ++i) {
        const MarkerRef ref{source, static_cast<int32_t>(i)};
        const Category* category = state.markers.categoryOf(ref);
        if (category == nullptr || !category->visible) {
            continue;
        }
        const Marker& marker = database.markers[i];
        const double d = std::hypot(marker.wx - kPlayerX, marker.wy - kPlayerY);
        const size_t descLength = shownName(marker.localDesc, marker.displayDesc).size();
        if (descLength > 0 && d < nearest) {
            nearest = d;
            picks.nearest = ref;
        }
        if (picks.onScreen.index < 0 && d > 250.0 && d < 600.0) {
            picks.onScreen = ref;
        }
        if (descLength > longest) {
            longest = descLength;
            picks.longest = ref;
        }
        if (d > farthest) {
            farthest = d;
            picks.far = ref;
        }
    }
    return picks;
}

// Some progress, so that the tracker shows groups in progress and complete ones: every marker
// of the second group and every seventh of the others.
void markSomeCollected(OverlayState& state, int32_t source) {
    const MarkerDatabase& database = state.markers.databaseOf(source);
    std::vector<std::string> keys;
    for (size_t i = 0; i < database.markers.size(); ++i) {
        const Marker& marker = database.markers[i];
        const Category* category =
            state.markers.categoryOf(MarkerRef{source, static_cast<int32_t>(i)});
        if (category != nullptr && (category->groupIndex == 1 || i % 7 == 0)) {
            keys.push_back(marker.key);
        }
    }
    (void)state.markers.markCollected(keys, false);
}

MarkerRef addMarkerWithoutCategory(OverlayState& state, int32_t source) {
    MarkerDatabase& database = state.markers.databaseOf(source);
    Marker marker;
    marker.id = 999999;
    marker.source = source;
    marker.categoryIndex = -1;
    marker.key = markerKey(source, marker.id);
    marker.displayTitle = source == kSourceMapGenie ? u"Unsorted find" : u"未分类发现";
    marker.wx = kPlayerX - 120.0;
    marker.wy = kPlayerY + 60.0;
    database.markers.push_back(marker);
    return MarkerRef{source, static_cast<int32_t>(database.markers.size()) - 1};
}

bool writePng(const std::filesystem::path& file, const std::vector<uint32_t>& pixels, int width,
              int height) {
    // The overlay over a plain map-green backdrop with a faint grid, as over the game's map.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            const uint32_t a = p >> 24;
            const bool grid = x % 160 == 0 || y % 160 == 0;
            const uint32_t back[3] = {grid ? 150u : 94u, grid ? 170u : 126u, grid ? 140u : 70u};
            const uint32_t source[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
            uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<uint8_t>(source[c] + back[c] * (255 - a) / 255);
            }
            out[3] = 255;
        }
    }
    std::ofstream stream(file, std::ios::binary);
    const std::string bytes = worldgen::encodePng(width, height, rgba);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(stream);
}

class Gallery {
public:
    Gallery(OverlayShell& shell, std::filesystem::path out) : shell_(shell), out_(std::move(out)) {}

    // Draws the frame of the state as it is and writes NAME-CODE.png; false on failure.
    bool shoot(OverlayState& state, const PlayerState& player, const std::string& name,
               const char* code) {
        drawFrame(state, player, static_cast<float>(kWidth), static_cast<float>(kHeight));
        std::vector<uint32_t> pixels;
        int width = 0;
        int height = 0;
        if (shell::drawAndPresent(shell_, state.drawList) != FrameResult::Presented ||
            !shell::lastFramePixels(shell_, pixels, width, height)) {
            std::fprintf(stderr, "%s-%s: the frame could not be drawn or read back\n", name.c_str(),
                         code);
            return false;
        }
        const std::filesystem::path file = out_ / (name + "-" + code + ".png");
        if (!writePng(file, pixels, width, height)) {
            std::fprintf(stderr, "%s: could not be written\n", file.string().c_str());
            return false;
        }
        std::printf("%s\n", file.string().c_str());
        return true;
    }

private:
    OverlayShell& shell_;
    std::filesystem::path out_;
};

// The UI members a scene sets, back at their rest values.
void resetUi(OverlayState& state) {
    openMap(state.mapView);
    state.menuOpen = false;
    state.hovered = MarkerRef{};
    state.pinned = MarkerRef{};
    state.cardScroll = 0.0f;
    state.mouseX = -100.0f;
    state.mouseY = -100.0f;
    state.toastText.clear();
    state.toastTimeLeft = 0.0;
    state.clockSeconds = 0.3;  // the pulse near its widest
}

bool shootLanguage(OverlayShell& shell, const std::filesystem::path& out,
                   const std::filesystem::path& folder, const Language& language) {
    auto state = std::make_unique<OverlayState>();
    state->dataFolder = folder;
    state->settings.ui_language = language.code;
    state->settings.source =
        language.source == kSourceMapGenie ? DataSource::MapGenie : DataSource::Gamersky;
    state->strings.load(folder / "data" / "lang", language.code);
    state->markers.loadAll(folder);
    state->markers.applyMarkerTexts(folder / "data", language.code);
    state->atlasMask = shell::atlasMask(shell);
    markSomeCollected(*state, language.source);
    const Picks picks = pickMarkers(*state, language.source);
    const MarkerRef unsorted = addMarkerWithoutCategory(*state, language.source);
    PlayerState player;
    player.valid = true;
    player.x = kPlayerX;
    player.y = kPlayerY;

    Gallery gallery(shell, out);
    const char* code = language.code;
    bool ok = true;
    OverlayState& s = *state;

    resetUi(s);
    s.pinned = picks.nearest;
    ok &= gallery.shoot(s, player, "card-closed", code);

    resetUi(s);
    s.pinned = picks.nearest;
    s.menuOpen = true;
    // The mouse over the Teleport button (the card's place is known once it is drawn).
    drawFrame(s, player, static_cast<float>(kWidth), static_cast<float>(kHeight));
    s.mouseX = s.cardRect.right - 40.0f;
    s.mouseY = s.cardRect.bottom - 60.0f;
    ok &= gallery.shoot(s, player, "card-open", code);

    // The sample's guide texts are a few lines long: three times the longest one overflows the
    // card, so the scrolled text is cut at the top and the bottom of its area.
    resetUi(s);
    Marker& longest = s.markers.databaseOf(language.source).markers[picks.longest.index];
    std::u16string& desc = longest.localDesc.empty() ? longest.displayDesc : longest.localDesc;
    desc = desc + u" " + desc + u" " + desc;
    s.pinned = picks.longest;
    s.cardScroll = 44.0f;
    ok &= gallery.shoot(s, player, "card-scrolled", code);

    resetUi(s);
    s.hovered = picks.onScreen;
    ok &= gallery.shoot(s, player, "hover-label", code);

    resetUi(s);
    s.pinned = picks.far;
    ok &= gallery.shoot(s, player, "pinned-off-screen", code);

    resetUi(s);
    s.pinned = unsorted;
    s.menuOpen = true;
    ok &= gallery.shoot(s, player, "no-category", code);

    resetUi(s);
    std::u16string toast;
    formatWideInto(toast, 160, s.strings.translate("sync.toast"), 3);
    showToast(s, toast, 2.4);
    s.toastTimeLeft = 0.25;  // half way through the fade
    ok &= gallery.shoot(s, player, "toast-fading", code);

    resetUi(s);
    s.mapView.open = false;
    s.settings.show_nearby_hud = true;
    ok &= gallery.shoot(s, player, "nearby-hud", code);
    return ok;
}

}  // namespace
}  // namespace kmap

int main(int argc, char** argv) {
    using namespace kmap;
    if (argc != 3) {
        std::fprintf(stderr, "usage: karvona-layer-gallery OUT_DIR PLUGIN_FOLDER\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path folder = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    shell::enterOverlayThread();
    OverlayShellPtr shell = makeOverlayShell();
    bool ok = shell::registerOverlayClass(*shell, nullptr) &&
              shell::createOverlayWindow(*shell, nullptr, kWidth, kHeight, nullptr) &&
              shell::createDevice(*shell, kWidth, kHeight, folder);
    if (ok) {
        for (const Language& language :
             {Language{"en", kSourceMapGenie}, Language{"fr", kSourceMapGenie},
              Language{"zh", kSourceGamersky}}) {
            ok &= shootLanguage(*shell, out, folder, language);
        }
    } else {
        std::fprintf(stderr, "no overlay window or graphics device\n");
    }
    shell::releaseDevice(*shell);
    shell::destroyOverlayWindow(*shell);
    shell::unregisterOverlayClass(*shell, nullptr);
    shell::leaveOverlayThread();
    return ok ? 0 : 1;
}
