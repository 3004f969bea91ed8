// karvona-standin: the stand-in game. Loads the plug-in inside the stand-in host and plays a
// scenario against it:
//
//     karvona-standin --plugin PATH --out DIR --scenario FILE [--world FILE]
//
// Exit codes: 0 passed, 1 an expectation failed, 2 bad arguments or scenario, 3 time limit.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "game/game.h"
#include "game/process_end.h"
#include "game/scenario.h"
#include "game/scenario_commands.h"
#include "game/scenario_runner.h"

using namespace kmap::standin;

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "karvona-standin: %s\n"
                 "usage: karvona-standin --plugin PATH --out DIR --scenario FILE [--world FILE]\n",
                 why);
    return kScenarioInvalid;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path plugin, out, scenarioFile, worldFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--other-window") {
            // --other-window PARENT_PID: the window lives until the parent ends.
            if (i + 1 >= argc) {
                return usage("--other-window needs a process id");
            }
            return runOtherWindow(std::strtoul(argv[i + 1], nullptr, 10), 120.0);
        }
        if (arg == "--decoy-window") {
            // --decoy-window CLASS PARENT_PID: the window lives until the parent ends.
            if (i + 2 >= argc) {
                return usage("--decoy-window needs a class name and a process id");
            }
            return runDecoyWindow(argv[i + 1], std::strtoul(argv[i + 2], nullptr, 10), 600.0);
        }
        if (i + 1 >= argc) {
            return usage(("missing a value after " + arg).c_str());
        }
        if (arg == "--plugin") {
            plugin = argv[++i];
        } else if (arg == "--out") {
            out = argv[++i];
        } else if (arg == "--scenario") {
            scenarioFile = argv[++i];
        } else if (arg == "--world") {
            worldFile = argv[++i];
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }
    if (plugin.empty() || out.empty() || scenarioFile.empty()) {
        return usage("--plugin, --out and --scenario are required");
    }
    std::ifstream in(scenarioFile, std::ios::binary);
    if (!in) {
        return usage(("cannot read the scenario " + scenarioFile.string()).c_str());
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string name = scenarioFile.filename().string();
    const ScenarioParse parse = parseScenario(text.str());
    if (!parse.scenario) {
        std::fprintf(stderr, "karvona-standin: %s:%d: %s\n", name.c_str(), parse.error.line,
                     parse.error.message.c_str());
        return kScenarioInvalid;
    }
    GameOptions options;
    options.plugin = plugin;
    options.out = out;
    options.worldFile = worldFile;
    options.settings = parse.scenario->settings;
    unsigned hooks = kNoHooks;
    for (const ScenarioStep& step : parse.scenario->steps) {
        hooks |= findScenarioCommand(step.command)->hooks;
    }
    options.deviceHooks = (hooks & kDeviceHooks) != 0;
    options.clockHook = (hooks & kClockHook) != 0;
    options.presentCounter = (hooks & kPresentCounter) != 0;
    Game game;
    options.beforePlugin = [&](std::string& why) {
        return runScenarioSetup(game, *parse.scenario, name, std::cout, why);
    };
    std::string error;
    if (!game.start(options, error)) {
        game.window().endHelpers();
        std::fprintf(stderr, "karvona-standin: %s\n", error.c_str());
        return kScenarioInvalid;
    }
    const ScenarioOutcome outcome = runScenario(game, *parse.scenario, name, std::cout);
    game.quit();
    game.window().endHelpers();
    if (outcome.exitCode != kScenarioPassed) {
        std::fprintf(stderr, "karvona-standin: %s\n", outcome.message.c_str());
    } else {
        std::printf("karvona-standin: %s passed\n", name.c_str());
    }
    std::fflush(stdout);
    const int code = outcome.exitCode;
    endProcess(code);
}
