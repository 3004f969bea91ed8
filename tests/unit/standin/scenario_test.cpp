#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "game/scenario.h"
#include "game/scenario_commands.h"

using namespace kmap::standin;

TEST(StandinScenario, ParsesTheTimelineWithSettingsTimesAndDurations) {
    const auto parse = parseScenario(
        "# start-up\n"
        "set limit 20\n"
        "set game_build 0x12345678\n"
        "set ini menu_key F2\n"
        "set native getItemCollected slow 80\r\n"
        "set composition on\n"
        "\n"
        "at 2.0 open_map\n"
        "pan 600 -20.5 over 1.5   # east\n"
        "at 4 pickup 0x1A2B3C4D\n"
        "type \"say \\\"hi\\\" # not a comment\"\n"
        "expect_file progress.json contains \"mg:\" within 5\n"
        "expect_log \"Game sync: \"\n"
        "native getItemCollected missing\n"
        "quit");
    ASSERT_TRUE(parse.scenario) << parse.error.line << ": " << parse.error.message;
    const Scenario& s = *parse.scenario;
    EXPECT_EQ(s.settings.limitSeconds, 20);
    EXPECT_EQ(s.settings.gameBuild, 0x12345678u);
    EXPECT_FALSE(parseScenario("quit").scenario->settings.gameBuild);
    ASSERT_EQ(s.settings.ini.size(), 1u);
    EXPECT_EQ(s.settings.ini[0].second, "F2");
    ASSERT_EQ(s.settings.natives.size(), 1u);
    EXPECT_EQ(s.settings.natives[0].slowMs, 80);
    EXPECT_TRUE(s.settings.composition);
    EXPECT_FALSE(parseScenario("quit").scenario->settings.composition);
    ASSERT_EQ(s.steps.size(), 8u);
    EXPECT_EQ(s.steps[0].line, 8);
    EXPECT_EQ(s.steps[0].at, 2.0);
    EXPECT_FALSE(s.steps[1].at);
    EXPECT_EQ(s.steps[1].args[1].number, -20.5);
    EXPECT_EQ(s.steps[1].over, 1.5);
    EXPECT_EQ(s.steps[2].args[0].number, double(0x1A2B3C4D));
    EXPECT_EQ(s.steps[3].args[0].text, "say \"hi\" # not a comment");
    EXPECT_EQ(s.steps[4].args[0].text, "progress.json");
    EXPECT_EQ(s.steps[4].args[1].text, "mg:");
    EXPECT_EQ(s.steps[4].within, 5);
    EXPECT_EQ(s.steps[5].within, 10);  // expectations wait 10 s unless told
    EXPECT_EQ(s.steps[7].command, "quit");
}

TEST(StandinScenario, BadFilesGiveTheLineAndWhatIsWrong) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"open_map\nfly 1 2\n", 2, "unknown command 'fly'"},
        {"pan 600\n", 1, "missing a number"},
        {"pan 600 east\n", 1, "expected a number, found 'east'"},
        {"pan 1 2 3\n", 1, "unexpected '3'"},
        {"\n\nzoom 2 within 3\n", 3, "does not take 'within'"},
        {"pickup 0xZZ\n", 1, "expected an integer"},
        {"type card\n", 1, "expected a quoted string"},
        {"type \"card\n", 1, "unterminated string"},
        {"at 5 open_map\nat 2 close_map\n", 2, "before an earlier 'at'"},
        {"set limit 5\nat 6 quit\n", 2, "beyond the time limit"},
        {"at soon quit\n", 1, "needs a time"},
        {"open_map\nset limit 3\n", 2, "before the first step"},
        {"set limit 0\nquit\n", 1, "0 < seconds <= 600"},
        {"set colour red\nquit\n", 1, "unknown setting 'colour'"},
        {"set composition yes\nquit\n", 1, "set composition needs on or off"},
        {"native getNothing missing\n", 1, "unknown native 'getNothing'"},
        {"native addBlip broken\n", 1, "unknown native mode 'broken'"},
        {"suppress maybe\n", 1, "expected on or off"},
        {"expect_file progress.json has \"x\"\n", 1, "expected 'contains'"},
        {"walk_to 1 2 over -1\n", 1, "needs seconds within"},
        {"write_file /etc/probe.txt \"x\"\n", 1, "relative to the plug-in folder"},
        {"write_file C:probe.txt \"x\"\n", 1, "relative to the plug-in folder"},
        {"write_file \\\\server\\x \"x\"\n", 1, "relative to the plug-in folder"},
        {"quit\nwrite_file data/../../x.txt \"x\"\n", 2, "'..' in 'data/../../x.txt'"},
        {"write_file ..\\x.txt \"x\"\n", 1, "'..' in"},
        {"write_file data/ \"x\"\n", 1, "needs a file name"},
        {"write_file probe.txt x\n", 1, "expected a quoted string"},
        {"decoy nearby\n", 1, "takes other_process, large or class"},
        {"decoy large\n", 1, "'decoy large' needs a window class name"},
        {"decoy other_process A B\n", 1, "unexpected 'B'"},
        {"decoy class Karvona\nset limit 3\nquit\n", 2, "before the first step"},
        {"# nothing\n\n", 1, "no steps"},
        {"", 1, "no steps"},
    };
    for (const Case& c : cases) {
        const auto parse = parseScenario(c.text);
        EXPECT_FALSE(parse.scenario) << c.text;
        EXPECT_EQ(parse.error.line, c.line) << c.text;
        EXPECT_NE(parse.error.message.find(c.message), std::string::npos)
            << c.text << " -> " << parse.error.message;
    }
}

TEST(StandinScenario, LeadingFileAndDecoyLinesRunBeforeThePluginLoads) {
    const auto parse = parseScenario(
        "set limit 20\n"
        "write_file data/probe_names.txt \"0x1\\r\\nname\\n\"\n"
        "decoy other_process\n"
        "decoy class KarvonaDecoy\n"
        "at 1 write_file late.txt \"\"\n"
        "decoy large BigWindow\n"
        "write_file ./later/x.txt \"y\"\n"
        "quit\n");
    ASSERT_TRUE(parse.scenario) << parse.error.line << ": " << parse.error.message;
    const Scenario& s = *parse.scenario;
    ASSERT_EQ(s.setup.size(), 3u);
    EXPECT_EQ(s.setup[0].args[0].text, "data/probe_names.txt");
    EXPECT_EQ(s.setup[0].args[1].text, "0x1\r\nname\n");
    EXPECT_EQ(s.setup[1].args.size(), 1u);
    EXPECT_EQ(s.setup[2].args[1].text, "KarvonaDecoy");
    // Once the timeline has begun (here with a timed step) they are steps like any other.
    ASSERT_EQ(s.steps.size(), 4u);
    EXPECT_EQ(s.steps[0].line, 5);
    EXPECT_EQ(s.steps[1].command, "decoy");
    EXPECT_EQ(s.steps[2].args[0].text, "./later/x.txt");
}

TEST(StandinScenario, ScreenshotsAndOverlayWaitsWaitTenSecondsUnlessTold) {
    const auto parse =
        parseScenario("screenshot a within 3\nscreenshot b\nwait_overlay\nwait_overlay within 2\n");
    ASSERT_TRUE(parse.scenario) << parse.error.line << ": " << parse.error.message;
    EXPECT_EQ(parse.scenario->steps[0].within, 3);
    EXPECT_EQ(parse.scenario->steps[1].within, 10);
    EXPECT_EQ(parse.scenario->steps[2].within, 10);
    EXPECT_EQ(parse.scenario->steps[3].within, 2);
    EXPECT_FALSE(parseScenario("screenshot a over 2\n").scenario);
    EXPECT_FALSE(parseScenario("wait_overlay now\n").scenario);
}

TEST(StandinScenario, EveryCommandIsOneRowThatActsAndIsDocumented) {
    std::ifstream in(std::string(KMAP_SOURCE_DIR) + "/docs/scenarios.md", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string_view> names;
    for (const ScenarioCommand& c : scenarioCommands()) {
        EXPECT_TRUE(names.insert(c.name).second) << "two rows for " << c.name;
        EXPECT_TRUE(c.start || c.met) << c.name << " does nothing";
        EXPECT_EQ(c.usage.substr(0, c.name.size()), c.name);
        EXPECT_EQ(c.takesWithin, c.met != nullptr && c.name != "expect_no_log" &&
                                     c.name != "expect_no_host_calls_since_unload")
            << c.name;
        EXPECT_NE(doc.find("`" + std::string(c.name)), std::string::npos)
            << c.name << " is not in docs/scenarios.md";
        EXPECT_EQ(findScenarioCommand(c.name), &c);
    }
    EXPECT_EQ(findScenarioCommand("fly"), nullptr);
}
