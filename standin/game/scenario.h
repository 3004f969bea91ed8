#pragma once

// Scenario files: a readable timeline that the stand-in game plays against the plug-in.
//
//     # comments and blank lines are skipped
//     set limit 30
//     set ini show_nearby_hud 1
//     at 2.0 open_map
//     pan 600 0 over 1.5
//     expect_log "Game sync: " within 10
//     quit
//
// parseScenario turns the text into steps or into the first error with its line number; it
// knows nothing of files. The command table of scenario_commands.h is the whole language
// (docs/scenarios.md).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kmap::standin {

struct ScenarioArg {
    std::string text;   // words, names and strings as written (strings unquoted)
    double number = 0;  // numbers and integers (integers may be written 0x...)
};

struct ScenarioStep {
    int line = 0;
    std::optional<double> at;  // absolute start time in seconds, when given
    std::string command;
    std::vector<ScenarioArg> args;
    double over = 0;    // duration of a gradual action ("over S")
    double within = 0;  // how long an expectation or a screenshot may wait ("within S")
};

// What `set` lines configure before the plug-in is loaded.
struct ScenarioSettings {
    double limitSeconds = 60;
    double presentationLagMs = 40;
    std::optional<unsigned> gameBuild;  // the world's build (0x6af783d4 built in) unless set
    int resolutionWidth = 1280, resolutionHeight = 720;
    double areaLoadMs = 250;
    bool autoQuit = true;      // the end of the timeline quits
    bool composition = false;  // the stand-in answers the plug-in's composition calls
    std::vector<std::pair<std::string, std::string>> ini;  // settings file lines
    struct NativeSwitch {
        std::string native;
        std::string mode;
        int slowMs = 50;
    };
    std::vector<NativeSwitch> natives;
    std::vector<std::string> hostMissing;  // host entry points to leave out
};

struct Scenario {
    ScenarioSettings settings;
    // `write_file` and `decoy` lines before the first other step (and without `at`): they run
    // before the plug-in is loaded, so that it finds their files and windows at start-up.
    std::vector<ScenarioStep> setup;
    std::vector<ScenarioStep> steps;  // the timeline
};

struct ScenarioError {
    int line = 0;
    std::string message;
};

struct ScenarioParse {
    std::optional<Scenario> scenario;  // set on success
    ScenarioError error;               // otherwise
};

ScenarioParse parseScenario(std::string_view text);

}  // namespace kmap::standin
