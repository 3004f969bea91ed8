#include "game/game.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/clock_hook.h"
#include "game/composition.h"
#include "game/device_hooks.h"
#include "platform/clock.h"
#include "game/process_threads.h"

namespace kmap::standin {

namespace {

std::string readText(const std::filesystem::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::uint32_t virtualKeyOf(const std::string& name) {
    std::string key;
    for (char c : name) {
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (key.size() == 1) {
        const char c = key[0];
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            return static_cast<std::uint32_t>(c);
        }
        switch (c) {
            case '[':
                return 219;
            case ']':
                return 221;
            case ' ':
                return 0x20;
            default:
                return 0;
        }
    }
    if (key.size() >= 2 && key[0] == 'F' && std::all_of(key.begin() + 1, key.end(), ::isdigit)) {
        const int n = std::stoi(key.substr(1));
        return n >= 1 && n <= 12 ? static_cast<std::uint32_t>(0x6F + n) : 0;
    }
    struct Named {
        const char* name;
        std::uint32_t code;
    };
    static const Named named[] = {
        {"TAB", 0x09},    {"ENTER", 0x0D},     {"RETURN", 0x0D},  {"ESC", 0x1B},  {"ESCAPE", 0x1B},
        {"SPACE", 0x20},  {"BACKSPACE", 0x08}, {"DELETE", 0x2E},  {"HOME", 0x24}, {"END", 0x23},
        {"PAGEUP", 0x21}, {"PAGEDOWN", 0x22},  {"LEFT", 0x25},    {"UP", 0x26},   {"RIGHT", 0x27},
        {"DOWN", 0x28},   {"LBRACKET", 219},   {"RBRACKET", 221},
    };
    for (const Named& n : named) {
        if (key == n.name) {
            return n.code;
        }
    }
    if (key.size() > 2 && key[0] == '0' && key[1] == 'X') {
        return static_cast<std::uint32_t>(std::stoul(key.substr(2), nullptr, 16));
    }
    return 0;
}

Game::Game() = default;

Game::~Game() {
    quit();
    host_.stop();  // the world goes away: natives get null results from here on
    image_.stopWriter();
    window_.destroy();
}

bool Game::start(const GameOptions& options, std::string& error) {
    const ScenarioSettings& s = options.settings;
    out_ = options.out;
    std::error_code ec;
    std::filesystem::create_directories(out_, ec);
    if (ec) {
        error = "cannot create " + out_.string() + ": " + ec.message();
        return false;
    }
    pluginFolder_ = options.plugin.parent_path() / "KarvonaMap";

    if (!options.worldFile.empty()) {
        bool ok = false;
        const std::string text = readText(options.worldFile, ok);
        if (!ok) {
            error = "cannot read the world file " + options.worldFile.string();
            return false;
        }
        const auto parsed = worlddata::parseWorldData(text);
        if (!parsed.world) {
            error = options.worldFile.string() + ":" + std::to_string(parsed.errorLine) + ": " +
                    parsed.error;
            return false;
        }
        world_.load(*parsed.world);
    }
    if (s.gameBuild) {
        world_.setGameBuild(*s.gameBuild);
    }
    world_.setAreaLoadSeconds(s.areaLoadMs / 1000.0);
    for (const auto& sw : s.natives) {
        world_.setNativeMode(nativeIndexByName(sw.native), *parseNativeMode(sw.mode), sw.slowMs);
    }

    const MapScreen map = world_.map();
    if (!image_.create({map.centerX, map.centerY, map.zoom, 0})) {
        error = "cannot reserve the game's module image";
        return false;
    }
    image_.setReportedBuild(world_.gameBuild());
    image_.setResolution(s.resolutionWidth, s.resolutionHeight);
    image_.setPresentationLag(s.presentationLagMs / 1000.0);
    image_.setMapOpen(false);

    if (!s.ini.empty()) {
        std::string ini = "; written by the scenario\n";
        for (const auto& [key, value] : s.ini) {
            ini += key + "=" + value + "\n";
        }
        std::filesystem::create_directories(pluginFolder_, ec);
        std::ofstream file(pluginFolder_ / "KarvonaNativeMap.ini", std::ios::binary);
        file << ini;
        if (!file) {
            error = "cannot write the settings file in " + pluginFolder_.string();
            return false;
        }
    }

    if (!window_.create(s.resolutionWidth, s.resolutionHeight, error)) {
        return false;
    }
    if (options.beforePlugin && !options.beforePlugin(error)) {
        return false;
    }

    HostSetup setup;
    setup.gameBase = image_.base();
    setup.gameBuild = world_.gameBuild();
    setup.missingEntries = s.hostMissing;
    setup.logFile = out_ / "plugin.log";
    setup.world = &world_;
    if (!host_.start(setup, error)) {
        return false;
    }
    startTime_ = platform::steadySeconds();
    lastFrame_ = startTime_;
    nextFrame_ = startTime_;
    // A sanitizer's runtime starts a helper thread of its own with the first thread a process
    // makes (ThreadSanitizer does); one made and joined here puts that helper in the count
    // before the plug-in instead of against it.
    std::thread([] {}).join();
    threadsBeforePlugin_ = processThreadCount();
    options_ = options;
    if (!loadPlugin(error)) {
        if (!plugin_.loaded()) {
            host_.stop();
        }
        return false;
    }
    running_ = true;
    paint();
    return true;
}

bool Game::loadPlugin(std::string& error) {
    GameOptions options = options_;
    if (pluginCopies_ > 0) {
        const std::filesystem::path& original = options_.plugin;
        options.plugin = original.parent_path() /
                         (original.stem().string() + "-" + std::to_string(pluginCopies_) +
                          original.extension().string());
        std::error_code ec;
        std::filesystem::remove(options.plugin, ec);  // of an earlier run
        std::filesystem::copy_file(original, options.plugin, ec);
        if (ec) {
            error = "cannot copy the plug-in to " + options.plugin.string() + ": " + ec.message();
            return false;
        }
    }
    if (!plugin_.load(options.plugin, error)) {
        error = "cannot load the plug-in " + options.plugin.string() + ": " + error;
        return false;
    }
    if (options.deviceHooks && !attachDeviceHooks(plugin_.handle(), error)) {
        error = "cannot hook the plug-in's graphics device: " + error;
        return false;
    }
    if (options.settings.composition && !attachComposition(plugin_.handle(), error)) {
        error = "cannot stand in for the plug-in's composition: " + error;
        return false;
    }
    if (options.clockHook && !attachClockHook(plugin_.handle(), error)) {
        error = "cannot hook the plug-in's tick count: " + error;
        return false;
    }
    if (options.presentCounter && !attachPresentCounter(plugin_.handle(), error)) {
        error = "cannot count the plug-in's overlay frames: " + error;
        return false;
    }
    return true;
}

bool Game::reloadPlugin(std::string& error) {
    if (plugin_.loaded()) {
        error = "the plug-in is loaded";
        return false;
    }
    if (plugin_.stayedMapped()) {
        ++pluginCopies_;
    }
    return loadPlugin(error);
}

double Game::now() const {
    return platform::steadySeconds() - startTime_;
}

void Game::frame() {
    const double t = platform::steadySeconds();
    const double dt = std::clamp(t - lastFrame_, 0.0, 0.1);
    lastFrame_ = t;
    world_.step(dt);
    const MapScreen map = world_.map();
    image_.setMapOpen(map.open);
    if (map.open) {
        image_.setCursor(static_cast<float>(map.cursorX), static_cast<float>(map.cursorY));
        image_.setPose({map.centerX, map.centerY, map.zoom, 0});
        image_.writeFrame(t);
    }
    if (running_) {
        host_.frame();
    }
    window_.pump();
    if (++frames_ % paintEvery_ == 0) {
        paint();
    }
    nextFrame_ += kFrameSeconds;
    const double wait = nextFrame_ - platform::steadySeconds();
    if (wait > 0) {
        platform::sleepMilliseconds(static_cast<std::uint32_t>(wait * 1000));
    } else if (wait < -0.25) {
        nextFrame_ = platform::steadySeconds();  // fell behind: do not try to catch up
    }
}

void Game::paint() {
    const GameWindowInfo info = window_.info();
    const int width = info.clientWidth > 0 ? info.clientWidth : 1280;
    const int height = info.clientHeight > 0 ? info.clientHeight : 720;
    const MapScreen map = world_.map();
    if (map.open) {
        std::vector<MapPlace> places;
        for (const WorldLabel& label : world_.labels()) {
            places.push_back({label.x, label.y, label.name});
        }
        // The projection's pixels are the client's pixels: a resize changes the resolution.
        const double now = platform::steadySeconds();
        auto project = [&](double x, double y, double& px, double& py) {
            PaintedPoint p;
            if (!image_.paintedPosition(x, y, now, p)) {
                return false;
            }
            px = p.x;
            py = p.y;
            return true;
        };
        auto ground = [&](double x, double y) { return world_.groundAt(x, y); };
        window_.present(paintWorldMap(project, ground, places, width, height));
        return;
    }
    const PlayerSnapshot p = world_.player();
    char status[160];
    std::snprintf(status, sizeof status, "Karvona  player (%.0f, %.0f, %.0f)%s%s", p.x, p.y, p.z,
                  p.inVehicle ? "  driving" : "", p.present ? "" : "  loading...");
    MinimapView minimap{p.x, p.y, {}};
    for (const WorldBlip& blip : world_.blips()) {
        minimap.blips.emplace_back(blip.x, blip.y);
    }
    window_.present(paintGameplay(width, height, status, minimap));
}

void Game::pressKey(std::uint32_t virtualKey) {
    host_.pressKey(virtualKey);
    std::string ignored;
    window_.pressKey(virtualKey, ignored);
}

void Game::unloadPlugin() {
    plugin_.unload();
    hostCallsAtUnload_ = host_.pluginCalls();
}

void Game::quit() {
    if (!running_) {
        return;
    }
    running_ = false;
    if (plugin_.loaded()) {
        plugin_.release();
    } else {
        host_.stop();  // nothing of the plug-in is left to call the natives
    }
}

bool Game::running() const {
    return running_;
}

World& Game::world() {
    return world_;
}

ModuleImage& Game::image() {
    return image_;
}

GameWindow& Game::window() {
    return window_;
}

HostLink& Game::host() {
    return host_;
}

const std::filesystem::path& Game::outFolder() const {
    return out_;
}

const std::filesystem::path& Game::pluginFolder() const {
    return pluginFolder_;
}

}  // namespace kmap::standin
