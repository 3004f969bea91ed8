#pragma once

// Plays a parsed scenario against a started game, frame by frame, until its steps are done,
// an expectation fails, or its time limit runs out. Never waits beyond the limit.

#include <ostream>
#include <string>

#include "game/game.h"
#include "game/scenario.h"

namespace kmap::standin {

enum ScenarioExit {
    kScenarioPassed = 0,
    kScenarioFailed = 1,    // an expectation failed
    kScenarioInvalid = 2,   // bad file, bad arguments, set-up failure
    kScenarioTimedOut = 3,  // the time limit ran out
};

struct ScenarioOutcome {
    int exitCode = kScenarioPassed;
    std::string message;  // "name:line: ..." for a failure
};

// Runs the scenario's set-up steps (`write_file`, `decoy`) once the game window exists and
// before the plug-in is loaded. False with a "name:line: ..." message.
bool runScenarioSetup(Game& game, const Scenario& scenario, const std::string& name,
                      std::ostream& progress, std::string& error);

// `name` prefixes messages (the scenario's file name). Progress goes to `progress`.
ScenarioOutcome runScenario(Game& game, const Scenario& scenario, const std::string& name,
                            std::ostream& progress);

}  // namespace kmap::standin
