// The plug-in's own threads: an unload's stop ends a thread whose body has returned, gives up
// one that has not within the bound (that thread then ends by itself), and join waits.

#include "platform/plugin_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace kmap::platform {
namespace {

struct Work {
    std::atomic<bool> release{false};  // the body returns once this is set
    std::atomic<bool> returned{false};
};

void waitForRelease(void* context) {
    auto* work = static_cast<Work*>(context);
    while (!work->release.load()) {
        sleepMilliseconds(1);
    }
    work->returned = true;
}

bool eventually(const std::atomic<bool>& flag) {
    for (int i = 0; i < 2000 && !flag.load(); ++i) {
        sleepMilliseconds(5);
    }
    return flag.load();
}

TEST(PluginThread, AnUnloadEndsAThreadWhoseBodyReturns) {
    Work work;
    PluginThread thread;
    ASSERT_TRUE(thread.start(waitForRelease, &work));
    EXPECT_TRUE(thread.held());
    work.release = true;
    EXPECT_TRUE(thread.stopForUnload(5000));
    EXPECT_TRUE(work.returned.load());
    EXPECT_FALSE(thread.held());
}

TEST(PluginThread, AnUnloadGivesUpABodyThatDoesNotReturnInTime) {
    static Work work;  // the given-up thread outlives the test's frame
    PluginThread thread;
    ASSERT_TRUE(thread.start(waitForRelease, &work));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(thread.stopForUnload(100));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(thread.held());
    // Given up, the thread goes on and ends by itself.
    work.release = true;
    EXPECT_TRUE(eventually(work.returned));
}

TEST(PluginThread, JoinWaitsForTheBodyAndAStartAfterItWorks) {
    for (int round = 0; round < 2; ++round) {
        Work work;
        PluginThread thread;
        ASSERT_TRUE(thread.start(waitForRelease, &work));
        EXPECT_FALSE(thread.start(waitForRelease, &work)) << "one thread at a time";
        std::thread releaser([&work] {
            sleepMilliseconds(50);
            work.release = true;
        });
        thread.join();
        EXPECT_TRUE(work.returned.load());
        EXPECT_FALSE(thread.held());
        releaser.join();
    }
}

}  // namespace
}  // namespace kmap::platform
