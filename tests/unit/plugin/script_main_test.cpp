// The script entry the host calls: an error inside it never reaches the host.

#include "plugin/script_main.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/game_bridge.h"
#include "core/host_api.h"

namespace kmap {
namespace {

std::vector<std::string> logged;

class ScriptEntry : public ::testing::Test {
protected:
    void SetUp() override {
        logged.clear();
        hostApi() = HostApi{};
        gameBridge().quit = false;
    }
    void TearDown() override {
        hostApi() = HostApi{};
        gameBridge().quit = false;
    }
};

TEST_F(ScriptEntry, AnErrorInsideIsLoggedAndTheEntryReturns) {
    // The first thing the entry does is log its start: a log sink that throws there stands for
    // any error in the script's work.
    hostApi().logLine = [](const char* line) {
        if (std::string(line).find("Initializing KarvonaNativeMap") != std::string::npos) {
            throw std::runtime_error("host refused the line");
        }
        logged.emplace_back(line);
    };
    scriptMain();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Stopped by an error in the script: host refused the line."),
              std::string::npos);
    EXPECT_TRUE(gameBridge().quit.load());
}

TEST_F(ScriptEntry, AnInertPluginReturnsAtOnce) {
    hostApi().logLine = [](const char* line) { logged.emplace_back(line); };
    gameBridge().quit = true;
    scriptMain();
    EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace kmap
