#include "scenario_runner.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "clock_hook.h"
#include "device_hooks.h"
#include "platform/utf.h"
#include "process_threads.h"

namespace kmap::standin {

namespace {

struct NamedBreak {
    const char* name;
    Break value;
};

const NamedBreak kBreaks[] = {
    {"none", Break::None},
    {"bad_mz_header", Break::BadMzHeader},
    {"bad_pe_signature", Break::BadPeSignature},
    {"small_image", Break::SmallImage},
    {"wrong_fingerprint", Break::WrongFingerprint},
    {"manager_pointer_null", Break::ManagerPointerNull},
    {"manager_inactive", Break::ManagerInactive},
    {"registry_pointer_null", Break::RegistryPointerNull},
    {"registry_count_zero", Break::RegistryCountZero},
    {"registry_count_too_large", Break::RegistryCountTooLarge},
    {"buckets_misaligned", Break::BucketsMisaligned},
    {"wrong_key", Break::WrongKey},
    {"chain_too_long", Break::ChainTooLong},
    {"chain_at_limit", Break::ChainAtLimit},
    {"list_value_misaligned", Break::ListValueMisaligned},
    {"camera_misaligned", Break::CameraMisaligned},
    {"camera_first_word_null", Break::CameraFirstWordNull},
    {"camera_state_bit_400", Break::CameraStateBit400},
    {"camera_flag_byte", Break::CameraFlagByte},
    {"viewport_pointer_null", Break::ViewportPointerNull},
    {"viewport_inactive", Break::ViewportInactive},
    {"viewport_width_99", Break::ViewportWidth99},
    {"viewport_width_16385", Break::ViewportWidth16385},
    {"first_camera_bit_400", Break::FirstCameraBit400},
    {"first_camera_width_99", Break::FirstCameraWidth99},
};

struct NamedFault {
    const char* name;
    Fault value;
};

const NamedFault kFaults[] = {
    {"none", Fault::None},
    {"unmapped_camera", Fault::UnmappedCamera},
    {"unmapped_viewport", Fault::UnmappedViewport},
    {"unmapped_chain_node", Fault::UnmappedChainNode},
    {"dangling_registry", Fault::DanglingRegistry},
    {"dangling_manager", Fault::DanglingManager},
};

bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Runner {
public:
    Runner(Game& game, const Scenario& scenario, const std::string& name, std::ostream& progress)
        : game_(game), scenario_(scenario), name_(name), progress_(progress) {}

    ScenarioOutcome run() {
        const double limit = scenario_.settings.limitSeconds;
        std::size_t index = 0;
        bool started = false;
        double stepStart = 0;
        double previousEnd = 0;
        while (true) {
            const double now = game_.now();
            if (now > limit) {
                // The step under way: the one waited for, else the last one started.
                const ScenarioStep* at = nullptr;
                if (index < scenario_.steps.size() && started) {
                    at = &scenario_.steps[index];
                } else if (index > 0) {
                    at = &scenario_.steps[index - 1];
                }
                std::string where =
                    at ? ":" + std::to_string(at->line) + " (" + at->command + ")" : "";
                return finish(kScenarioTimedOut, name_ + where + ": the time limit of " +
                                                     number(limit) + " s ran out");
            }
            // Start (and finish) every step that is due this frame.
            while (index < scenario_.steps.size()) {
                const ScenarioStep& step = scenario_.steps[index];
                if (!started) {
                    const bool due = step.at ? now >= *step.at : now >= previousEnd;
                    if (!due) {
                        break;
                    }
                    started = true;
                    stepStart = now;
                    progress_ << "standin: " << number(now) << " s, line " << step.line << ": "
                              << step.command << "\n";
                    progress_.flush();
                    std::string error;
                    const Action result = start(step, error);
                    if (result == Action::Invalid) {
                        return finish(kScenarioInvalid, where(step) + error);
                    }
                    if (result == Action::Quit) {
                        game_.quit();
                        return finish(kScenarioPassed, {});
                    }
                    previousEnd = now + (step.command == "wait" ? step.args[0].number : step.over);
                }
                // Expectations, and screenshots waiting for the overlay's frame.
                const bool shot = step.command == "screenshot";
                if (shot || step.command.rfind("expect_", 0) == 0) {
                    std::string detail;
                    if (!met(step, detail)) {
                        if (now - stepStart < step.within) {
                            break;  // keep waiting
                        }
                        return finish(kScenarioFailed,
                                      where(step) +
                                          (shot ? "screenshot failed: " : "expectation failed: ") +
                                          detail + recentLog());
                    }
                    previousEnd = now;
                }
                started = false;
                ++index;
            }
            if (index >= scenario_.steps.size() && now >= previousEnd) {
                if (scenario_.settings.autoQuit) {
                    game_.quit();
                    return finish(kScenarioPassed, {});
                }
            }
            if (game_.window().closeRequested()) {
                game_.quit();
                return finish(kScenarioFailed, name_ + ": the game window was closed");
            }
            game_.frame();
        }
    }

private:
    enum class Action { Done, Invalid, Quit };

    static std::string number(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", v);
        return text;
    }

    std::string where(const ScenarioStep& step) const {
        return name_ + ":" + std::to_string(step.line) + ": ";
    }

    ScenarioOutcome finish(int code, std::string message) { return {code, std::move(message)}; }

    std::string recentLog() const {
        const auto lines = game_.host().logLines();
        std::string out = "\n  last log lines:";
        const std::size_t from = lines.size() > 12 ? lines.size() - 12 : 0;
        for (std::size_t i = from; i < lines.size(); ++i) {
            out += "\n    " + lines[i];
        }
        if (lines.empty()) {
            out += " (none)";
        }
        return out;
    }

    // A file named by a scenario lies in the plug-in folder or, failing that, the out folder.
    std::filesystem::path locate(const std::string& name) const {
        std::error_code ec;
        const std::filesystem::path inPlugin = game_.pluginFolder() / name;
        if (std::filesystem::exists(inPlugin, ec)) {
            return inPlugin;
        }
        return game_.outFolder() / name;
    }

    // The blips the game holds, for a failed expectation's message.
    std::string describeBlips() const {
        const std::vector<WorldBlip> blips = game_.world().blips();
        std::string out = std::to_string(blips.size()) + " blips";
        for (std::size_t i = 0; i < blips.size() && i < 8; ++i) {
            out += (i == 0 ? ": (" : ", (") + number(blips[i].x) + ", " + number(blips[i].y) + ")";
        }
        return blips.size() > 8 ? out + ", ..." : out;
    }

    bool met(const ScenarioStep& step, std::string& detail) {
        const auto& a = step.args;
        if (step.command == "screenshot") {
            detail = "the overlay showed no new frame within " + number(step.within) +
                     " s (its window answered no message)";
            if (!game_.window().overlayWaitDone()) {
                return false;
            }
            screenshot(a[0].text);
            return true;
        }
        if (step.command == "expect_log") {
            detail = "no log line contains \"" + a[0].text + "\"";
            return anyContains(game_.host().logLines(), a[0].text);
        }
        if (step.command == "expect_no_log") {
            detail = "a log line contains \"" + a[0].text + "\"";
            return !anyContains(game_.host().logLines(), a[0].text);
        }
        if (step.command == "expect_notification") {
            detail = "no notification contains \"" + a[0].text + "\"";
            return anyContains(game_.host().notifications(), a[0].text);
        }
        if (step.command == "expect_file") {
            const std::filesystem::path path = locate(a[0].text);
            const auto text = readFile(path);
            if (!text) {
                detail = path.string() + " does not exist";
                return false;
            }
            detail = path.string() + " does not contain \"" + a[1].text + "\"";
            return text->find(a[1].text) != std::string::npos;
        }
        if (step.command == "expect_player") {
            const PlayerSnapshot p = game_.world().player();
            const double d = std::hypot(p.x - a[0].number, p.y - a[1].number);
            detail = "the player is at (" + number(p.x) + ", " + number(p.y) + "), " + number(d) +
                     " m from (" + number(a[0].number) + ", " + number(a[1].number) + ")";
            return d <= a[2].number;
        }
        if (step.command == "expect_blips") {
            const std::size_t n = game_.world().blips().size();
            detail = std::to_string(n) + " blips, fewer than " + a[0].text;
            return static_cast<double>(n) >= a[0].number;
        }
        if (step.command == "expect_blip_count") {
            detail = describeBlips() + ", not " + a[0].text;
            return static_cast<double>(game_.world().blips().size()) == a[0].number;
        }
        if (step.command == "expect_blip_near" || step.command == "expect_no_blip_near") {
            const bool wanted = step.command == "expect_blip_near";
            bool near = false;
            for (const WorldBlip& b : game_.world().blips()) {
                near = near || std::hypot(b.x - a[0].number, b.y - a[1].number) <= a[2].number;
            }
            detail = describeBlips() + (wanted ? ", none" : ", one") + " within " + a[2].text +
                     " m of (" + a[0].text + ", " + a[1].text + ")";
            return near == wanted;
        }
        if (step.command == "expect_script") {
            const HostLink::Script state = game_.host().script();
            const char* names[] = {"not registered", "registered", "running", "returned"};
            detail = std::string("the plug-in's script is ") + names[static_cast<int>(state)];
            const std::string& want = a[0].text;
            if (want == "registered") {
                return state != HostLink::Script::None;
            }
            return want == "running" ? state == HostLink::Script::Running
                                     : state == HostLink::Script::Returned;
        }
        if (step.command == "expect_device_contexts") {
            const std::uint64_t n = deviceContextsCreated();
            detail = "the plug-in created " + std::to_string(n) + " Direct2D device contexts";
            return static_cast<double>(n) >= a[0].number;
        }
        if (step.command == "expect_native_calls") {
            const std::uint64_t n = game_.world().nativeCalls(nativeIndexByName(a[0].text));
            detail = a[0].text + " was called " + std::to_string(n) + " times";
            return static_cast<double>(n) >= a[1].number;
        }
        if (step.command == "expect_plugin_threads_gone") {
            const std::size_t now = processThreadCount();
            detail = std::to_string(now) + " threads, " +
                     std::to_string(game_.threadsBeforePlugin()) + " before the plug-in";
            return now <= game_.threadsBeforePlugin();
        }
        if (step.command == "expect_no_host_calls_since_unload") {
            const auto atUnload = game_.hostCallsAtUnload();
            const std::uint64_t now = game_.host().pluginCalls();
            detail = atUnload ? std::to_string(now - *atUnload) + " host calls since the unload"
                              : std::string("the plug-in was not unloaded");
            return atUnload && now == *atUnload;
        }
        detail = "unknown expectation";
        return false;
    }

    Action start(const ScenarioStep& step, std::string& error) {
        World& world = game_.world();
        ModuleImage& image = game_.image();
        GameWindow& window = game_.window();
        const auto& a = step.args;
        const std::string& c = step.command;
        auto windowAction = [&](bool ok) {
            if (!ok) {
                // Without a window (headless) these are no-ops; say so and go on.
                progress_ << "standin: " << c << ": " << error << "\n";
                error.clear();
            }
            return Action::Done;
        };
        if (c == "wait" || c.rfind("expect_", 0) == 0) {
            return Action::Done;
        }
        if (c == "quit") {
            return Action::Quit;
        }
        if (c == "open_map") {
            world.openMap();
        } else if (c == "close_map") {
            world.closeMap();
        } else if (c == "pan") {
            world.panMap(a[0].number, a[1].number, step.over);
        } else if (c == "zoom") {
            world.zoomMap(a[0].number, step.over);
        } else if (c == "center") {
            world.centerMap(a[0].number, a[1].number);
        } else if (c == "map_cursor") {
            world.setMapCursor(a[0].number, a[1].number);
        } else if (c == "walk_to") {
            world.walkTo(a[0].number, a[1].number, step.over);
        } else if (c == "drive_to") {
            world.driveTo(a[0].number, a[1].number, step.over);
        } else if (c == "place") {
            world.placePlayer(a[0].number, a[1].number);
        } else if (c == "enter_vehicle") {
            world.enterVehicle();
        } else if (c == "exit_vehicle") {
            world.exitVehicle();
        } else if (c == "vehicle_exists") {
            world.setVehicleExists(a[0].number != 0);
        } else if (c == "pickup") {
            if (!world.pickup(static_cast<std::uint32_t>(a[0].number))) {
                error = "no game item " + a[0].text + " in this world";
                return Action::Invalid;
            }
        } else if (c == "suppress") {
            world.setSuppressed(a[0].number != 0);
        } else if (c == "player") {
            world.setPlayerPresent(a[0].text == "present");
        } else if (c == "character") {
            if (a[0].number < 0 || a[0].number > 2) {
                error = "character takes 0, 1 or 2";
                return Action::Invalid;
            }
            world.setCharacter(static_cast<int>(a[0].number));
        } else if (c == "refuse_blips") {
            world.setRefuseBlips(a[0].number != 0);
        } else if (c == "clock_ahead") {
            if (a[0].number < 0 || a[0].number > 86400) {
                error = "clock_ahead takes 0..86400 seconds";
                return Action::Invalid;
            }
            if (!runClockAhead(a[0].number, error)) {
                return Action::Invalid;
            }
        } else if (c == "native") {
            const int slow = a.size() > 2 ? static_cast<int>(a[2].number) : 50;
            world.setNativeMode(nativeIndexByName(a[0].text), *parseNativeMode(a[1].text), slow);
        } else if (c == "camera_tear") {
            image.setTearMode(a[0].number != 0 ? TearMode::Pieces : TearMode::None);
        } else if (c == "camera_break") {
            for (const NamedBreak& b : kBreaks) {
                if (a[0].text == b.name) {
                    image.setBreak(b.value);
                    return Action::Done;
                }
            }
            error = "unknown camera break '" + a[0].text + "' (see docs/scenarios.md)";
            return Action::Invalid;
        } else if (c == "camera_fault") {
            for (const NamedFault& f : kFaults) {
                if (a[0].text == f.name) {
                    image.setFault(f.value);
                    return Action::Done;
                }
            }
            error = "unknown camera fault '" + a[0].text + "' (see docs/scenarios.md)";
            return Action::Invalid;
        } else if (c == "camera_dimmed") {
            image.setDimmed(a[0].number != 0);
        } else if (c == "resolution") {
            if (a.size() == 3) {
                error = "resolution takes the reported width and height together";
                return Action::Invalid;
            }
            const int reportedWidth = a.size() > 2 ? static_cast<int>(a[2].number) : 0;
            const int reportedHeight = a.size() > 3 ? static_cast<int>(a[3].number) : 0;
            image.setResolution(static_cast<int>(a[0].number), static_cast<int>(a[1].number),
                                reportedWidth, reportedHeight);
        } else if (c == "key") {
            const std::uint32_t vk = virtualKeyOf(a[0].text);
            if (vk == 0) {
                error = "unknown key '" + a[0].text + "'";
                return Action::Invalid;
            }
            game_.pressKey(vk);
        } else if (c == "key_down" || c == "key_up" || c == "host_key" || c == "physical_key" ||
                   c == "physical_down" || c == "physical_up") {
            const std::uint32_t vk = virtualKeyOf(a[0].text);
            if (vk == 0) {
                error = "unknown key '" + a[0].text + "'";
                return Action::Invalid;
            }
            if (c == "host_key") {
                game_.host().pressKey(vk);
            } else if (c == "physical_key") {
                return windowAction(window.pressKey(vk, error));
            } else if (c == "physical_down" || c == "physical_up") {
                return windowAction(window.setKey(vk, c == "physical_down", error));
            } else {
                game_.host().keyEvent(vk, c == "key_down");
            }
        } else if (c == "drag") {
            return windowAction(
                window.drag(a[0].number, a[1].number, a[2].number, a[3].number, error));
        } else if (c == "click") {
            return windowAction(window.click(a[0].number, a[1].number, error));
        } else if (c == "move_mouse") {
            return windowAction(window.moveMouse(a[0].number, a[1].number, error));
        } else if (c == "wheel") {
            return windowAction(window.wheel(a[0].number, a[1].number, a[2].number, error));
        } else if (c == "type") {
            return windowAction(window.typeText(toWide(a[0].text), error));
        } else if (c == "paste") {
            return windowAction(window.paste(toWide(a[0].text), error));
        } else if (c == "minimize") {
            return windowAction(window.minimize(error));
        } else if (c == "restore") {
            return windowAction(window.restore(error));
        } else if (c == "resize") {
            const int w = static_cast<int>(a[0].number), h = static_cast<int>(a[1].number);
            if (w < 64 || h < 64 || w > 16384 || h > 16384) {
                error = "resize takes a size within 64..16384";
                return Action::Invalid;
            }
            image.setResolution(w, h);
            return windowAction(window.resize(w, h, error));
        } else if (c == "defocus") {
            return windowAction(window.defocus(error));
        } else if (c == "focus") {
            return windowAction(window.focus(error));
        } else if (c == "screenshot") {
            window.beginOverlayWait();  // taken once met() sees the overlay's frame
        } else if (c == "unload") {
            game_.unloadPlugin();
        } else if (c == "write_file") {
            return writeFile(a[0].text, a[1].text, error) ? Action::Done : Action::Invalid;
        } else if (c == "decoy") {
            const std::string className = a.size() > 1 ? a[1].text : "sgaWindowClass";
            return windowAction(window.openDecoy(a[0].text, className, error));
        } else if (c == "lose_device") {
            return windowAction(loseDevice(error));
        } else if (c == "dpi") {
            if (a[0].number < 0 || a[0].number > 1000) {
                error = "dpi takes 0..1000";
                return Action::Invalid;
            }
            return windowAction(reportDpi(static_cast<unsigned>(a[0].number), error));
        } else if (c == "slow_draw") {
            if (a[0].number < 0 || a[0].number > 10000) {
                error = "slow_draw takes 0..10000 milliseconds";
                return Action::Invalid;
            }
            return windowAction(slowDraw(static_cast<unsigned>(a[0].number), error));
        } else if (c == "log") {
            progress_ << "standin: " << a[0].text << "\n";
        } else if (c == "log_frames") {
            char line[96];
            std::snprintf(line, sizeof line, "standin: %llu overlay frames shown at %.3f s\n",
                          static_cast<unsigned long long>(framesShown().count), game_.now());
            progress_ << line;
        }
        return Action::Done;
    }

    void screenshot(const std::string& name) {
        std::filesystem::path written;
        std::string error;
        if (!game_.window().screenshot(game_.outFolder() / (name + ".png"), written, error)) {
            progress_ << "standin: screenshot " << name << " failed: " << error << "\n";
        } else {
            progress_ << "standin: screenshot " << written.string() << "\n";
        }
    }

public:
    bool runSetup(std::string& error) {
        for (const ScenarioStep& step : scenario_.setup) {
            progress_ << "standin: before the plug-in, line " << step.line << ": " << step.command
                      << "\n";
            if (start(step, error) == Action::Invalid) {
                error = where(step) + error;
                return false;
            }
        }
        progress_.flush();
        return true;
    }

private:
    // The parser has made sure the path stays inside the plug-in folder.
    bool writeFile(const std::string& relative, const std::string& content, std::string& error) {
        const std::filesystem::path path = game_.pluginFolder() / toWide(relative);
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
        return true;
    }

    Game& game_;
    const Scenario& scenario_;
    std::string name_;
    std::ostream& progress_;
};

}  // namespace

bool runScenarioSetup(Game& game, const Scenario& scenario, const std::string& name,
                      std::ostream& progress, std::string& error) {
    Runner runner(game, scenario, name, progress);
    return runner.runSetup(error);
}

ScenarioOutcome runScenario(Game& game, const Scenario& scenario, const std::string& name,
                            std::ostream& progress) {
    Runner runner(game, scenario, name, progress);
    return runner.run();
}

}  // namespace kmap::standin
