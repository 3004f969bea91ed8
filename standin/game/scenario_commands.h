#pragma once

// The scenario language as one table: each command's name, its argument shape and what it
// does, read by the parser (the shape, the checks) and by the runner (the handlers). A new
// command is one row of scenarioCommands() in scenario_commands.cpp (docs/scenarios.md).
//
// Thread use: the handlers run on the game's main thread, in the game frame the step is due.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "game/scenario.h"

namespace kmap::standin {

class Game;
class GameWindow;
class HostLink;
class ModuleImage;
class World;

// One step as its handler sees it: the game, the parsed step, and where the handler leaves
// its outcome.
struct Step {
    Game& game;
    const ScenarioStep& step;
    const std::vector<ScenarioArg>& a;  // the step's arguments
    std::ostream& progress;
    bool failed = false;  // start: the step cannot run (error says why); the run stops
    bool quits = false;   // start: the game quits and the run passes
    std::string error;
    std::string detail;  // met: why the expectation does not hold (yet)
    double lasts = 0;    // start: how long the timeline waits before the next step ("over S")

    World& world();
    ModuleImage& image();
    GameWindow& window();
    HostLink& host();
    void invalid(std::string why);
    // A step that needs a real window: without one (headless) `ok` is false with the reason in
    // `error`, which becomes a progress line while the run goes on.
    void windowStep(bool ok);
};

// What a scenario needs hooked in the plug-in before it loads (docs/scenarios.md).
enum StepHooks : unsigned {
    kNoHooks = 0,
    kDeviceHooks = 1,     // device contexts counted, EndDraw and GetDpiForWindow switchable
    kClockHook = 2,       // the plug-in's tick count can run ahead
    kPresentCounter = 4,  // the overlay's shown frames are counted
};

struct ScenarioCommand {
    std::string_view name;
    // Argument kinds: n number, i integer (decimal or 0x hex), w word, s quoted string,
    // b on/off; a word in the pattern starting with '=' must appear literally; '?' after a
    // kind makes it optional (only at the end).
    std::string_view pattern;
    bool takesOver;    // may end with "over S"
    bool takesWithin;  // may end with "within S" (expectations and screenshots wait)
    std::string_view usage;
    // What the step does when it starts (null: nothing).
    void (*start)(Step&) = nullptr;
    // An expectation (or a screenshot): the step ends once this holds and fails the run when
    // it still does not hold after "within" seconds, with `detail` as the reason.
    bool (*met)(Step&) = nullptr;
    // A check at parse time of what the pattern lets through; an empty text when fine.
    std::string (*check)(const ScenarioStep&) = nullptr;
    unsigned hooks = kNoHooks;  // StepHooks
    // At the top of the file (before other steps, without `at`) it runs before the plug-in
    // is loaded.
    bool beforePlugin = false;
};

const std::vector<ScenarioCommand>& scenarioCommands();
// The row of a command; null when there is none.
const ScenarioCommand* findScenarioCommand(std::string_view name);

}  // namespace kmap::standin
