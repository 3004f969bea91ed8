#pragma once

// The stand-in game: its module image with the map camera, the world, the host, its window
// and the loaded plug-in, driven one game frame at a time (about 60 a second): world step,
// camera writer frame, host frame (the plug-in's script tick), window paint.
//
// Thread use: the thread that called start (the game's main thread), only. The host's script
// thread and the plug-in's overlay thread reach the world and the image through their locks.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/game_window.h"
#include "game/host_link.h"
#include "memory/module_image.h"
#include "game/plugin_library.h"
#include "game/scenario.h"
#include "world/world.h"

namespace kmap::standin {

struct GameOptions {
    std::filesystem::path plugin;     // the plug-in library to load
    std::filesystem::path out;        // log, screenshots and reports
    std::filesystem::path worldFile;  // optional world file; the built-in world otherwise
    ScenarioSettings settings;
    // Runs once the window exists, before the host starts and the plug-in is loaded; false
    // (with a reason) stops the start.
    std::function<bool(std::string& error)> beforePlugin;
    // Hooks the plug-in's graphics device once it is loaded (device_hooks.h), so that a
    // scenario can lose the device and count its rebuilds.
    bool deviceHooks = false;
    // Hooks the plug-in's tick count (clock_hook.h), so that a scenario can run it ahead.
    bool clockHook = false;
    // Counts the frames the plug-in's overlay shows (device_hooks.h), for screenshots that wait
    // for one.
    bool presentCounter = false;
};

class Game {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    Game();
    ~Game();

    // Sets everything up and loads the plug-in (the plug-in folder and the window are known
    // to beforePlugin). False with a reason on any failure.
    bool start(const GameOptions& options, std::string& error);
    // Runs one game frame and sleeps to the next frame's start.
    void frame();
    double now() const;  // seconds since start

    World& world();
    ModuleImage& image();
    GameWindow& window();
    HostLink& host();
    const std::filesystem::path& outFolder() const;
    const std::filesystem::path& pluginFolder() const;  // KarvonaMap beside the plug-in

    // A key press and release: to the host's keyboard callback and, with a window, through
    // the physical keyboard as well.
    void pressKey(std::uint32_t virtualKey);
    // Unloads the plug-in while the game goes on (its detach runs as for an unload).
    void unloadPlugin();
    // The last unload left the library mapped (the plug-in kept itself loaded).
    bool pluginStayedMapped() const { return plugin_.stayedMapped(); }
    // Loads the plug-in again after an unload, with the hooks of the first load; false with the
    // reason when it cannot, or when it is loaded. When the unload left the library mapped (it
    // stays inert until the process ends), a copy of the file beside it is loaded instead, so
    // that each load starts a fresh plug-in.
    bool reloadPlugin(std::string& error);
    // The threads of the process just before the plug-in was loaded, and the plug-in's host
    // calls when it was unloaded (none before an unload).
    std::size_t threadsBeforePlugin() const { return threadsBeforePlugin_; }
    std::optional<std::uint64_t> hostCallsAtUnload() const { return hostCallsAtUnload_; }
    // The game quits: no more host frames; the plug-in stays loaded until the process ends,
    // where its detach runs as for a terminating process. Safe to call twice.
    void quit();
    bool running() const;

private:
    void paint();
    bool loadPlugin(std::string& error);

    World world_;
    ModuleImage image_;
    GameWindow window_;
    HostLink host_;
    PluginLibrary plugin_;
    GameOptions options_;
    int pluginCopies_ = 0;
    std::filesystem::path out_;
    std::filesystem::path pluginFolder_;
    double startTime_ = 0;
    double lastFrame_ = 0;
    double nextFrame_ = 0;
    bool running_ = false;
    int paintEvery_ = 2;  // GDI paints at half the game rate
    std::uint64_t frames_ = 0;
    std::size_t threadsBeforePlugin_ = 0;
    std::optional<std::uint64_t> hostCallsAtUnload_;
};

// Virtual-key code of a key name as scenarios write it ("N", "F2", "TAB", "[", ...); 0 when
// unknown.
std::uint32_t virtualKeyOf(const std::string& name);

}  // namespace kmap::standin
