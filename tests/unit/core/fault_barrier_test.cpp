// An exception never leaves the plug-in's outermost frames: it is logged once and the plug-in
// goes inert (the bridge's quit flag), which the loops and the keyboard callback then honour.

#include "core/fault_barrier.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/game_bridge.h"
#include "core/keyboard.h"
#include "core/log.h"
#include "core/plugin.h"
#include "fake_host.h"

namespace kmap {
namespace {

class FaultBarrier : public ::testing::Test {
protected:
    void SetUp() override { gameBridge().quit = false; }
    void TearDown() override {
        // Inert is for the rest of a real run; each test here starts a fresh one.
        gameBridge().quit = false;
        gameBridge().menuKeyPressed = false;
        setOverlayStopHook(nullptr);
        attachLogToHost();
    }
    test::FakeHost host;
};

TEST_F(FaultBarrier, AnErrorIsLoggedOnceAndLeavesThePluginInert) {
    struct Case {
        const char* name;
        void (*work)();
        const char* reason;
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
        {"allocation failure", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
        {"anything else", [] { throw 42; }, "an exception of unknown type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        gameBridge().quit = false;
        EXPECT_FALSE(runGuarded("the test", c.work));
        ASSERT_EQ(host.log.lines().size(), 1u);
        EXPECT_EQ(host.log.lines()[0],
                  std::string("[KarvonaMap] Stopped by an error in the test: ") + c.reason +
                      ". KarvonaNativeMap stays inactive until the game restarts.");
        EXPECT_TRUE(gameBridge().quit.load());
    }

    host.log.clear();
    gameBridge().quit = false;
    bool ran = false;
    EXPECT_TRUE(runGuarded("the test", [&ran] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(host.log.lines().empty());
    EXPECT_FALSE(gameBridge().quit.load());
}

TEST_F(FaultBarrier, AnUnloadWhoseOverlayStopThrowsStillReturns) {
    setOverlayStopHook([]() -> bool { throw std::runtime_error("stop failed"); });
    processDetach(true);
    ASSERT_EQ(host.log.lines().size(), 1u);
    EXPECT_NE(host.log.lines()[0].find("Stopped by an error in the plug-in's unload: stop failed."),
              std::string::npos);
    EXPECT_TRUE(gameBridge().quit.load());
}

// A thread that did not stop within the unload's bound would run on in unmapped code: the
// unload keeps the module and says so; after it nothing reaches the host.
TEST_F(FaultBarrier, AnUnloadWithAThreadLeftRunningKeepsTheModuleAndLeavesTheHost) {
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "given up");
        host.log.clear();
        attachLogToHost();
        static bool answer = false;
        answer = stopped;
        setOverlayStopHook([] { return answer; });
        processDetach(true);
        EXPECT_EQ(host.log.countContaining(kUnloadKeptLine), stopped ? 0u : 1u);
        logMessage("after the unload");
        notify("a notification after the unload");
        EXPECT_EQ(host.log.countContaining("after the unload"), 0u);
        EXPECT_TRUE(host.notifications.empty());
    }
}

TEST_F(FaultBarrier, TheInertPluginIgnoresKeys) {
    keyboardCallback(keyBindings().menuKey.load(), 1, 0, 0, 0, 0, 0);
    EXPECT_TRUE(gameBridge().menuKeyPressed.exchange(false));
    stopAfterFault("the test", "a reason");
    keyboardCallback(keyBindings().menuKey.load(), 1, 0, 0, 0, 0, 0);
    EXPECT_FALSE(gameBridge().menuKeyPressed.load());
}

}  // namespace
}  // namespace kmap
