// The script entry the host calls: an error inside it never reaches the host.

#include "plugin/script_main.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/game_bridge.h"
#include "fake_host.h"
#include "kmap_version.h"

namespace kmap {
namespace {

class ScriptEntry : public ::testing::Test {
protected:
    void SetUp() override { gameBridge().quit = false; }
    void TearDown() override { gameBridge().quit = false; }
    test::FakeHost host;
};

TEST_F(ScriptEntry, AnErrorInsideIsLoggedAndTheEntryReturns) {
    // The first thing the entry does is log its start: a log sink that throws there stands for
    // any error in the script's work.
    std::string startLine;
    host.log.onLine = [&startLine](const char* line) {
        if (std::string(line).find("Initializing KarvonaNativeMap") != std::string::npos) {
            startLine = line;
            throw std::runtime_error("host refused the line");
        }
    };
    scriptMain();
    // The version in the start line is the build's own (the scenarios match the line without it).
    EXPECT_EQ(startLine.rfind(
                  "[KarvonaMap] Initializing KarvonaNativeMap v" KMAP_VERSION_TEXT " (base=0x", 0),
              0u)
        << startLine;
    const std::vector<std::string> logged = host.log.lines();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Stopped by an error in the script: host refused the line."),
              std::string::npos);
    EXPECT_TRUE(gameBridge().quit.load());
}

TEST_F(ScriptEntry, AnInertPluginReturnsAtOnce) {
    gameBridge().quit = true;
    scriptMain();
    EXPECT_TRUE(host.log.lines().empty());
    EXPECT_TRUE(host.calls.empty());
}

}  // namespace
}  // namespace kmap
