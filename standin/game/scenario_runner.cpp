#include "game/scenario_runner.h"

#include <cstdio>

#include "game/scenario_commands.h"

namespace kmap::standin {

namespace {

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
                    Step run = call(step);
                    start(run);
                    if (run.failed) {
                        return finish(kScenarioInvalid, where(step) + run.error);
                    }
                    if (run.quits) {
                        game_.quit();
                        return finish(kScenarioPassed, {});
                    }
                    previousEnd = now + run.lasts;
                }
                // Expectations, and screenshots waiting for the overlay's frame.
                const ScenarioCommand& command = *findScenarioCommand(step.command);
                if (command.met) {
                    Step check = call(step);
                    if (!command.met(check)) {
                        if (now - stepStart < step.within) {
                            break;  // keep waiting
                        }
                        const bool shot =
                            step.command == "screenshot" || step.command == "wait_overlay";
                        return finish(kScenarioFailed,
                                      where(step) +
                                          (shot ? "screenshot failed: " : "expectation failed: ") +
                                          check.detail + recentLog());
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

    Step call(const ScenarioStep& step) {
        Step run{game_, step, step.args, progress_};
        run.lasts = step.over;
        return run;
    }

    static void start(Step& run) {
        const ScenarioCommand* command = findScenarioCommand(run.step.command);
        if (command && command->start) {
            command->start(run);
        }
    }

public:
    bool runSetup(std::string& error) {
        for (const ScenarioStep& step : scenario_.setup) {
            progress_ << "standin: before the plug-in, line " << step.line << ": " << step.command
                      << "\n";
            Step run = call(step);
            start(run);
            if (run.failed) {
                error = where(step) + run.error;
                return false;
            }
        }
        progress_.flush();
        return true;
    }

private:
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
