// The scenario commands, one row each (scenario_commands.h). The file is as long as the list
// of commands: each row holds its handlers beside its name so that a command is read in one
// place.

#include "game/scenario_commands.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "game/clock_hook.h"
#include "game/composition.h"
#include "game/device_hooks.h"
#include "game/file_holder.h"
#include "game/game.h"
#include "world/natives.h"
#include "platform/utf.h"
#include "game/process_threads.h"

namespace kmap::standin {

World& Step::world() {
    return game.world();
}
ModuleImage& Step::image() {
    return game.image();
}
GameWindow& Step::window() {
    return game.window();
}
HostLink& Step::host() {
    return game.host();
}

void Step::invalid(std::string why) {
    failed = true;
    error = std::move(why);
}

void Step::windowStep(bool ok) {
    if (!ok) {
        progress << "standin: " << step.command << ": " << error << "\n";
        error.clear();
    }
}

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

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::size_t countContaining(const std::vector<std::string>& lines, const std::string& text) {
    std::size_t count = 0;
    for (const std::string& line : lines) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
    return countContaining(lines, text) != 0;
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

// A file named by a scenario lies in the plug-in folder or, failing that, the out folder.
std::filesystem::path locate(Game& game, const std::string& name) {
    std::error_code ec;
    const std::filesystem::path inPlugin = game.pluginFolder() / name;
    if (std::filesystem::exists(inPlugin, ec)) {
        return inPlugin;
    }
    return game.outFolder() / name;
}

// The blips the game holds, for a failed expectation's message.
std::string describeBlips(Game& game) {
    const std::vector<WorldBlip> blips = game.world().blips();
    std::string out = std::to_string(blips.size()) + " blips";
    for (std::size_t i = 0; i < blips.size() && i < 8; ++i) {
        out += (i == 0 ? ": (" : ", (") + number(blips[i].x) + ", " + number(blips[i].y) + ")";
    }
    return blips.size() > 8 ? out + ", ..." : out;
}

bool blipNear(Step& s, bool wanted) {
    const auto& a = s.a;
    bool near = false;
    for (const WorldBlip& b : s.world().blips()) {
        near = near || std::hypot(b.x - a[0].number, b.y - a[1].number) <= a[2].number;
    }
    s.detail = describeBlips(s.game) + (wanted ? ", none" : ", one") + " within " + a[2].text +
               " m of (" + a[0].text + ", " + a[1].text + ")";
    return near == wanted;
}

void screenshot(Step& s) {
    const std::string& name = s.a[0].text;
    std::filesystem::path written;
    std::string error;
    if (!s.window().screenshot(s.game.outFolder() / (name + ".png"), written, error)) {
        s.progress << "standin: screenshot " << name << " failed: " << error << "\n";
    } else {
        s.progress << "standin: screenshot " << written.string() << "\n";
    }
}

// The parser has made sure the path stays inside the plug-in folder.
void writeFile(Step& s) {
    const std::filesystem::path path = s.game.pluginFolder() / toWide(s.a[0].text);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << s.a[1].text;
    out.close();
    if (!out) {
        s.invalid("cannot write " + path.string());
    }
}

// The virtual key a key step names; 0 (the step invalid) when unknown.
std::uint32_t keyOf(Step& s) {
    const std::uint32_t vk = virtualKeyOf(s.a[0].text);
    if (vk == 0) {
        s.invalid("unknown key '" + s.a[0].text + "'");
    }
    return vk;
}

// Makes a file of the plug-in folder read-only (no write permission, the read-only attribute
// on Windows) or writable again, as a player might in the file's properties.
void setReadOnly(Step& s) {
    const std::filesystem::path path = s.game.pluginFolder() / toWide(s.a[0].text);
    const auto write = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                       std::filesystem::perms::others_write;
    const bool on = s.a[1].number != 0;
    std::error_code ec;
    std::filesystem::permissions(
        path, on ? write : std::filesystem::perms::owner_write,
        on ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add, ec);
    if (ec) {
        s.invalid("cannot change " + path.string() + ": " + ec.message());
    }
}

// A path inside the plug-in folder: relative, no drive, no ".." component.
std::string checkRelativePath(const ScenarioStep& step) {
    const std::string_view path = step.args[0].text;
    const std::string& command = step.command;
    if (path.empty()) {
        return command + " needs a path";
    }
    if (path[0] == '/' || path[0] == '\\' || path.find(':') != std::string_view::npos) {
        return command + " takes a path relative to the plug-in folder, found '" +
               std::string(path) + "'";
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            return command + " may not leave the plug-in folder ('..' in '" + std::string(path) +
                   "')";
        }
        if (end == path.size()) {
            if (part.empty() || part == ".") {
                return command + " needs a file name, found '" + std::string(path) + "'";
            }
            break;
        }
        start = end + 1;
    }
    return {};
}

std::string checkDecoy(const ScenarioStep& step) {
    const auto& a = step.args;
    const std::string& kind = a[0].text;
    if (kind != "other_process" && kind != "large" && kind != "class") {
        return "'decoy' takes other_process, large or class, found '" + kind + "'";
    }
    if (kind != "other_process" && a.size() < 2) {
        return "'decoy " + kind + "' needs a window class name";
    }
    if (a.size() > 1 && a[1].text.size() > 127) {
        return "a window class name has at most 127 characters";
    }
    return {};
}

std::string checkNative(const ScenarioStep& step) {
    if (nativeIndexByName(step.args[0].text) < 0) {
        return "unknown native '" + step.args[0].text + "'";
    }
    if (step.command == "native" && !parseNativeMode(step.args[1].text)) {
        return "unknown native mode '" + step.args[1].text + "'";
    }
    return {};
}

std::string checkPlayer(const ScenarioStep& step) {
    const std::string& state = step.args[0].text;
    return state == "present" || state == "absent" ? std::string()
                                                   : "'player' takes present or absent";
}

std::string checkScript(const ScenarioStep& step) {
    const std::string& state = step.args[0].text;
    return state == "registered" || state == "running" || state == "returned"
               ? std::string()
               : "'expect_script' takes registered, running or returned";
}

}  // namespace

// Rows: name, arguments, over, within, usage, then what it does: start, met (expectations),
// a parse-time check, the hooks it needs, whether it may run before the plug-in loads.
const std::vector<ScenarioCommand>& scenarioCommands() {
    static const std::vector<ScenarioCommand> commands = {
        {"wait", "n", false, false, "wait SECONDS", [](Step& s) { s.lasts = s.a[0].number; },
         nullptr,
         [](const ScenarioStep& step) {
             return step.args[0].number < 0 ? std::string("'wait' needs seconds of at least 0")
                                            : std::string();
         }},
        {"open_map", "", false, false, "open_map", [](Step& s) { s.world().openMap(); }},
        {"close_map", "", false, false, "close_map", [](Step& s) { s.world().closeMap(); }},
        {"pan", "n n", true, false, "pan DX DY [over SECONDS]",
         [](Step& s) { s.world().panMap(s.a[0].number, s.a[1].number, s.step.over); }},
        {"zoom", "n", true, false, "zoom FACTOR [over SECONDS]",
         [](Step& s) { s.world().zoomMap(s.a[0].number, s.step.over); }},
        {"center", "n n", false, false, "center X Y",
         [](Step& s) { s.world().centerMap(s.a[0].number, s.a[1].number); }},
        {"map_cursor", "n n", false, false, "map_cursor X Y",
         [](Step& s) { s.world().setMapCursor(s.a[0].number, s.a[1].number); }},
        {"walk_to", "n n", true, false, "walk_to X Y [over SECONDS]",
         [](Step& s) { s.world().walkTo(s.a[0].number, s.a[1].number, s.step.over); }},
        {"drive_to", "n n", true, false, "drive_to X Y [over SECONDS]",
         [](Step& s) { s.world().driveTo(s.a[0].number, s.a[1].number, s.step.over); }},
        {"place", "n n", false, false, "place X Y",
         [](Step& s) { s.world().placePlayer(s.a[0].number, s.a[1].number); }},
        {"enter_vehicle", "", false, false, "enter_vehicle",
         [](Step& s) { s.world().enterVehicle(); }},
        {"exit_vehicle", "", false, false, "exit_vehicle",
         [](Step& s) { s.world().exitVehicle(); }},
        {"vehicle_exists", "b", false, false, "vehicle_exists on|off",
         [](Step& s) { s.world().setVehicleExists(s.a[0].number != 0); }},
        {"pickup", "i", false, false, "pickup GAME_ID",
         [](Step& s) {
             if (!s.world().pickup(static_cast<std::uint32_t>(s.a[0].number))) {
                 s.invalid("no game item " + s.a[0].text + " in this world");
             }
         }},
        {"suppress", "b", false, false, "suppress on|off",
         [](Step& s) { s.world().setSuppressed(s.a[0].number != 0); }},
        {"player", "w", false, false, "player present|absent",
         [](Step& s) { s.world().setPlayerPresent(s.a[0].text == "present"); }, nullptr,
         checkPlayer},
        {"character", "i", false, false, "character 0|1|2",
         [](Step& s) {
             if (s.a[0].number < 0 || s.a[0].number > 2) {
                 return s.invalid("character takes 0, 1 or 2");
             }
             s.world().setCharacter(static_cast<int>(s.a[0].number));
         }},
        {"refuse_blips", "b", false, false, "refuse_blips on|off",
         [](Step& s) { s.world().setRefuseBlips(s.a[0].number != 0); }},
        {"clock_ahead", "n", false, false, "clock_ahead SECONDS",
         [](Step& s) {
             if (s.a[0].number < 0 || s.a[0].number > 86400) {
                 return s.invalid("clock_ahead takes 0..86400 seconds");
             }
             if (!runClockAhead(s.a[0].number, s.error)) {
                 s.failed = true;
             }
         },
         nullptr, nullptr, kClockHook},
        {"native", "w w i?", false, false, "native NAME normal|missing|failing|slow [MS]",
         [](Step& s) {
             const int slow = s.a.size() > 2 ? static_cast<int>(s.a[2].number) : 50;
             s.world().setNativeMode(nativeIndexByName(s.a[0].text), *parseNativeMode(s.a[1].text),
                                     slow);
         },
         nullptr, checkNative},
        {"camera_tear", "b", false, false, "camera_tear on|off",
         [](Step& s) {
             s.image().setTearMode(s.a[0].number != 0 ? TearMode::Pieces : TearMode::None);
         }},
        {"camera_break", "w", false, false, "camera_break NAME|none",
         [](Step& s) {
             for (const NamedBreak& b : kBreaks) {
                 if (s.a[0].text == b.name) {
                     return s.image().setBreak(b.value);
                 }
             }
             s.invalid("unknown camera break '" + s.a[0].text + "' (see docs/scenarios.md)");
         }},
        {"camera_fault", "w", false, false, "camera_fault NAME|none",
         [](Step& s) {
             for (const NamedFault& f : kFaults) {
                 if (s.a[0].text == f.name) {
                     return s.image().setFault(f.value);
                 }
             }
             s.invalid("unknown camera fault '" + s.a[0].text + "' (see docs/scenarios.md)");
         }},
        {"camera_dimmed", "b", false, false, "camera_dimmed on|off",
         [](Step& s) { s.image().setDimmed(s.a[0].number != 0); }},
        {"resolution", "i i i? i?", false, false,
         "resolution WIDTH HEIGHT [REPORTED_WIDTH REPORTED_HEIGHT]",
         [](Step& s) {
             const auto& a = s.a;
             if (a.size() == 3) {
                 return s.invalid("resolution takes the reported width and height together");
             }
             const int reportedWidth = a.size() > 2 ? static_cast<int>(a[2].number) : 0;
             const int reportedHeight = a.size() > 3 ? static_cast<int>(a[3].number) : 0;
             s.image().setResolution(static_cast<int>(a[0].number), static_cast<int>(a[1].number),
                                     reportedWidth, reportedHeight);
         }},
        {"key", "w", false, false, "key NAME",
         [](Step& s) {
             if (const std::uint32_t vk = keyOf(s)) {
                 s.game.pressKey(vk);
             }
         }},
        {"key_down", "w", false, false, "key_down NAME",
         [](Step& s) {
             if (const std::uint32_t vk = keyOf(s)) {
                 s.host().keyEvent(vk, true);
             }
         }},
        {"key_up", "w", false, false, "key_up NAME",
         [](Step& s) {
             if (const std::uint32_t vk = keyOf(s)) {
                 s.host().keyEvent(vk, false);
             }
         }},
        {"host_key", "w", false, false, "host_key NAME",
         [](Step& s) {
             if (const std::uint32_t vk = keyOf(s)) {
                 s.host().pressKey(vk);
             }
         }},
        {"physical_key", "w", false, false, "physical_key NAME",
         [](Step& s) {
             if (const std::uint32_t vk = keyOf(s)) {
                 s.windowStep(s.window().pressKey(vk, s.error));
             }
         }},
        {"physical_down", "w", false, false, "physical_down NAME",
         [](Step& s) {
             if (const std::uint32_t vk = keyOf(s)) {
                 s.windowStep(s.window().setKey(vk, true, s.error));
             }
         }},
        {"physical_up", "w", false, false, "physical_up NAME",
         [](Step& s) {
             if (const std::uint32_t vk = keyOf(s)) {
                 s.windowStep(s.window().setKey(vk, false, s.error));
             }
         }},
        {"drag", "n n n n", false, false, "drag X1 Y1 X2 Y2",
         [](Step& s) {
             const auto& a = s.a;
             s.windowStep(
                 s.window().drag(a[0].number, a[1].number, a[2].number, a[3].number, s.error));
         }},
        {"click", "n n", false, false, "click X Y",
         [](Step& s) { s.windowStep(s.window().click(s.a[0].number, s.a[1].number, s.error)); }},
        {"move_mouse", "n n", false, false, "move_mouse X Y",
         [](Step& s) {
             s.windowStep(s.window().moveMouse(s.a[0].number, s.a[1].number, s.error));
         }},
        {"wheel", "n n n", false, false, "wheel X Y NOTCHES",
         [](Step& s) {
             s.windowStep(s.window().wheel(s.a[0].number, s.a[1].number, s.a[2].number, s.error));
         }},
        {"type", "s", false, false, "type \"TEXT\"",
         [](Step& s) { s.windowStep(s.window().typeText(toWide(s.a[0].text), s.error)); }},
        {"paste", "s", false, false, "paste \"TEXT\"",
         [](Step& s) { s.windowStep(s.window().paste(toWide(s.a[0].text), s.error)); }},
        {"minimize", "", false, false, "minimize",
         [](Step& s) { s.windowStep(s.window().minimize(s.error)); }},
        {"restore", "", false, false, "restore",
         [](Step& s) { s.windowStep(s.window().restore(s.error)); }},
        {"resize", "i i", false, false, "resize WIDTH HEIGHT",
         [](Step& s) {
             const int w = static_cast<int>(s.a[0].number), h = static_cast<int>(s.a[1].number);
             if (w < 64 || h < 64 || w > 16384 || h > 16384) {
                 return s.invalid("resize takes a size within 64..16384");
             }
             s.image().setResolution(w, h);
             s.windowStep(s.window().resize(w, h, s.error));
         }},
        {"defocus", "", false, false, "defocus",
         [](Step& s) { s.windowStep(s.window().defocus(s.error)); }},
        {"focus", "", false, false, "focus",
         [](Step& s) { s.windowStep(s.window().focus(s.error)); }},
        {"screenshot", "w", false, true, "screenshot NAME [within SECONDS]",
         // Taken once the overlay shows what the steps before it changed.
         [](Step& s) { s.window().beginOverlayWait(); },
         [](Step& s) {
             s.detail = "the overlay showed no new frame within " + number(s.step.within) +
                        " s (its window answered no message)";
             if (!s.window().overlayWaitDone()) {
                 return false;
             }
             screenshot(s);
             return true;
         },
         nullptr, kPresentCounter},
        {"wait_overlay", "", false, true, "wait_overlay [within SECONDS]",
         // What a screenshot waits for, without the picture.
         [](Step& s) { s.window().beginOverlayWait(); },
         [](Step& s) {
             s.detail = "the overlay showed no new frame within " + number(s.step.within) +
                        " s (its window answered no message)";
             return s.window().overlayWaitDone();
         },
         nullptr, kPresentCounter},
        {"decoy", "w w?", false, false, "decoy other_process [CLASS] | large CLASS | class CLASS",
         [](Step& s) {
             const std::string className = s.a.size() > 1 ? s.a[1].text : "sgaWindowClass";
             s.windowStep(s.window().openDecoy(s.a[0].text, className, s.error));
         },
         nullptr, checkDecoy, kNoHooks, true},
        {"lose_device", "", false, false, "lose_device",
         [](Step& s) { s.windowStep(loseDevice(s.error)); }, nullptr, nullptr, kDeviceHooks},
        {"dpi", "i", false, false, "dpi DPI (0: the system's own)",
         [](Step& s) {
             if (s.a[0].number < 0 || s.a[0].number > 1000) {
                 return s.invalid("dpi takes 0..1000");
             }
             s.windowStep(reportDpi(static_cast<unsigned>(s.a[0].number), s.error));
         },
         nullptr, nullptr, kDeviceHooks},
        {"slow_draw", "i", false, false, "slow_draw MILLISECONDS (0: no delay)",
         [](Step& s) {
             if (s.a[0].number < 0 || s.a[0].number > 10000) {
                 return s.invalid("slow_draw takes 0..10000 milliseconds");
             }
             s.windowStep(slowDraw(static_cast<unsigned>(s.a[0].number), s.error));
         },
         nullptr, nullptr, kDeviceHooks},
        {"write_file", "w s", false, false, "write_file RELATIVE_PATH \"CONTENT\"", writeFile,
         nullptr, checkRelativePath, kNoHooks, true},
        {"read_only", "w b", false, false, "read_only RELATIVE_PATH on|off", setReadOnly, nullptr,
         checkRelativePath},
        {"hold", "w b", false, false, "hold RELATIVE_PATH on|off",
         [](Step& s) {
             s.windowStep(holdFile(s.game.pluginFolder() / toWide(s.a[0].text),
                                   s.a[1].number != 0, s.error));
         },
         nullptr, checkRelativePath},
        {"log", "s", false, false, "log \"TEXT\"",
         [](Step& s) { s.progress << "standin: " << s.a[0].text << "\n"; }},
        {"log_frames", "", false, false, "log_frames",
         // For frame rates: the overlay frames shown so far, counted as for a screenshot.
         [](Step& s) {
             char line[96];
             std::snprintf(line, sizeof line, "standin: %llu overlay frames shown at %.3f s\n",
                           static_cast<unsigned long long>(framesShown().count), s.game.now());
             s.progress << line;
         },
         nullptr, nullptr, kPresentCounter},
        {"expect_log", "s i?", false, true, "expect_log \"TEXT\" [N] [within SECONDS]", nullptr,
         [](Step& s) {
             const std::size_t wanted = s.a.size() > 1 ? static_cast<std::size_t>(s.a[1].number) : 1;
             const std::size_t found = countContaining(s.host().logLines(), s.a[0].text);
             s.detail = found == 0 ? "no log line contains \"" + s.a[0].text + "\""
                                   : std::to_string(found) + " log line(s) contain \"" +
                                         s.a[0].text + "\"";
             return found >= wanted;
         }},
        {"expect_no_log", "s", false, false, "expect_no_log \"TEXT\"", nullptr,
         [](Step& s) {
             s.detail = "a log line contains \"" + s.a[0].text + "\"";
             return !anyContains(s.host().logLines(), s.a[0].text);
         }},
        {"expect_notification", "s", false, true, "expect_notification \"TEXT\" [within SECONDS]",
         nullptr,
         [](Step& s) {
             s.detail = "no notification contains \"" + s.a[0].text + "\"";
             return anyContains(s.host().notifications(), s.a[0].text);
         }},
        {"expect_file", "w =contains s", false, true,
         "expect_file NAME contains \"TEXT\" [within SECONDS]", nullptr,
         [](Step& s) {
             const std::filesystem::path path = locate(s.game, s.a[0].text);
             const auto text = readFile(path);
             if (!text) {
                 s.detail = path.string() + " does not exist";
                 return false;
             }
             s.detail = path.string() + " does not contain \"" + s.a[1].text + "\"";
             return text->find(s.a[1].text) != std::string::npos;
         }},
        {"expect_player", "n n n", false, true, "expect_player X Y RADIUS [within SECONDS]",
         nullptr,
         [](Step& s) {
             const auto& a = s.a;
             const PlayerSnapshot p = s.world().player();
             const double d = std::hypot(p.x - a[0].number, p.y - a[1].number);
             s.detail = "the player is at (" + number(p.x) + ", " + number(p.y) + "), " +
                        number(d) + " m from (" + number(a[0].number) + ", " + number(a[1].number) +
                        ")";
             return d <= a[2].number;
         }},
        {"expect_blips", "i", false, true, "expect_blips AT_LEAST [within SECONDS]", nullptr,
         [](Step& s) {
             const std::size_t n = s.world().blips().size();
             s.detail = std::to_string(n) + " blips, fewer than " + s.a[0].text;
             return static_cast<double>(n) >= s.a[0].number;
         }},
        {"expect_blip_count", "i", false, true, "expect_blip_count N [within SECONDS]", nullptr,
         [](Step& s) {
             s.detail = describeBlips(s.game) + ", not " + s.a[0].text;
             return static_cast<double>(s.world().blips().size()) == s.a[0].number;
         }},
        {"expect_blip_near", "n n n", false, true, "expect_blip_near X Y RADIUS [within SECONDS]",
         nullptr, [](Step& s) { return blipNear(s, true); }},
        {"expect_no_blip_near", "n n n", false, true,
         "expect_no_blip_near X Y RADIUS [within SECONDS]", nullptr,
         [](Step& s) { return blipNear(s, false); }},
        {"expect_script", "w", false, true, "expect_script registered|running|returned [within S]",
         nullptr,
         [](Step& s) {
             const HostLink::Script state = s.host().script();
             const char* names[] = {"not registered", "registered", "running", "returned"};
             s.detail = std::string("the plug-in's script is ") + names[static_cast<int>(state)];
             const std::string& want = s.a[0].text;
             if (want == "registered") {
                 return state != HostLink::Script::None;
             }
             return want == "running" ? state == HostLink::Script::Running
                                      : state == HostLink::Script::Returned;
         },
         checkScript},
        {"expect_native_calls", "w i", false, true,
         "expect_native_calls NAME AT_LEAST [within SECONDS]", nullptr,
         [](Step& s) {
             const std::uint64_t n = s.world().nativeCalls(nativeIndexByName(s.a[0].text));
             s.detail = s.a[0].text + " was called " + std::to_string(n) + " times";
             return static_cast<double>(n) >= s.a[1].number;
         },
         checkNative},
        {"expect_device_contexts", "i", false, true,
         "expect_device_contexts AT_LEAST [within SECONDS]", nullptr,
         [](Step& s) {
             const std::uint64_t n = deviceContextsCreated();
             s.detail = "the plug-in created " + std::to_string(n) + " Direct2D device contexts";
             return static_cast<double>(n) >= s.a[0].number;
         },
         nullptr, kDeviceHooks},
        {"expect_composition_objects", "i", false, true,
         "expect_composition_objects N [within SECONDS]", nullptr,
         [](Step& s) {
             const CompositionObjects live = compositionObjects();
             s.detail = "the stand-in composition holds " + std::to_string(live.devices) +
                        " devices, " + std::to_string(live.targets) + " targets, " +
                        std::to_string(live.visuals) + " visuals and " +
                        std::to_string(live.swapChains) + " swap chains (" +
                        std::to_string(live.created) + " made)";
             return live.live() == s.a[0].number;
         }},
        {"expect_game_clicks", "i", false, true, "expect_game_clicks AT_LEAST [within SECONDS]",
         nullptr,
         [](Step& s) {
             const GameWindowInfo info = s.window().info();
             s.detail = "the game window received " + std::to_string(info.leftButtonPresses) +
                        " left-button presses";
             // Headless there are no windows to pass a click between.
             return s.window().headless() || info.leftButtonPresses >= s.a[0].number;
         }},
        {"expect_overlay_shown_since_click", "", false, true,
         "expect_overlay_shown_since_click [within SECONDS]", nullptr,
         [](Step& s) {
             s.detail = "the overlay window was hidden in a game frame since the last click";
             return !s.window().info().overlayHiddenSinceClick;
         }},
        {"expect_foreground", "w", false, true, "expect_foreground game|other [within SECONDS]",
         nullptr,
         [](Step& s) {
             const GameWindowInfo info = s.window().info();
             s.detail = info.gameInFront  ? "the game window is in front"
                        : info.foreground ? "another window of the game's process is in front"
                                          : "a window of another process is in front";
             if (info.activatedSinceDefocus) {
                 s.detail += " (the game window was activated after the last defocus)";
             }
             return s.a[0].text == "game" ? info.gameInFront
                                          : !info.foreground && !info.activatedSinceDefocus;
         },
         [](const ScenarioStep& step) -> std::string {
             const std::string& which = step.args[0].text;
             return which == "game" || which == "other"
                        ? std::string()
                        : "'expect_foreground' takes game or other, found '" + which + "'";
         }},
        {"expect_plugin_threads_gone", "", false, true, "expect_plugin_threads_gone [within S]",
         nullptr,
         [](Step& s) {
             const std::size_t now = processThreadCount();
             s.detail = std::to_string(now) + " threads, " +
                        std::to_string(s.game.threadsBeforePlugin()) + " before the plug-in";
             return now <= s.game.threadsBeforePlugin();
         }},
        {"expect_no_host_calls_since_unload", "", false, false, "expect_no_host_calls_since_unload",
         nullptr,
         [](Step& s) {
             const auto atUnload = s.game.hostCallsAtUnload();
             const std::uint64_t now = s.host().pluginCalls();
             s.detail = atUnload ? std::to_string(now - *atUnload) + " host calls since the unload"
                                 : std::string("the plug-in was not unloaded");
             return atUnload && now == *atUnload;
         }},
        {"unload", "", false, false, "unload",
         [](Step& s) {
             s.game.unloadPlugin();
             if (s.game.pluginStayedMapped()) {
                 s.progress << "standin: the unload left the plug-in's library mapped\n";
             }
         }},
        {"load", "", false, false, "load",
         [](Step& s) {
             if (!s.game.reloadPlugin(s.error)) {
                 s.failed = true;
             }
         }},
        {"quit", "", false, false, "quit", [](Step& s) { s.quits = true; }},
    };
    return commands;
}

const ScenarioCommand* findScenarioCommand(std::string_view name) {
    for (const ScenarioCommand& c : scenarioCommands()) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace kmap::standin
