// The test toolkit itself: scratch folders that never meet, and fakes that leave the host as
// they found it (a fake that forgot would let one test's host leak into the next).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/host_api.h"
#include "core/log.h"
#include "core/natives.h"
#include "fake_host.h"
#include "log_capture.h"
#include "scratch_folder.h"

namespace kmap {
namespace {

TEST(Toolkit, ScratchFoldersAreApartBelowThisProcessAndGoWithTheirObject) {
    std::filesystem::path kept;
    {
        const test::ScratchFolder one("same");
        const test::ScratchFolder two("same");
        EXPECT_NE(one.path(), two.path());
        EXPECT_TRUE(std::filesystem::is_directory(one.path()));
        EXPECT_EQ(one.path().parent_path(), test::processScratchRoot());
        ASSERT_TRUE(std::filesystem::create_directories(one / "a" / "b"));
        kept = one.path();
    }
    EXPECT_FALSE(std::filesystem::exists(kept));

    const auto fresh = test::freshScratchFolder("plain");
    ASSERT_TRUE(std::filesystem::create_directories(fresh / "left"));
    EXPECT_TRUE(std::filesystem::is_empty(test::freshScratchFolder("plain")));
}

void earlierSink(const char*) {}

TEST(Toolkit, LogCapturesNestAndPutBackTheSinkTheyFound) {
    hostApi().logLine = &earlierSink;
    {
        test::LogCapture outer;
        logMessage("to the outer %d", 1);
        {
            test::LogCapture inner;
            logMessage("to the inner");
            EXPECT_EQ(inner.messages(), std::vector<std::string>{"to the inner"});
        }
        logMessage("outer again");
        EXPECT_EQ(outer.lines(), (std::vector<std::string>{"[KarvonaMap] to the outer 1",
                                                           "[KarvonaMap] outer again"}));
        EXPECT_EQ(outer.countContaining("outer"), 2u);
    }
    EXPECT_EQ(hostApi().logLine, &earlierSink);
    hostApi().logLine = nullptr;
}

TEST(Toolkit, TheHostFakeRecordsAnswersAndRestoresTheHost) {
    hostApi().logLine = &earlierSink;
    hostApi().getGameBase = [] { return uint64_t{0x140000000}; };
    {
        test::FakeHost host;
        EXPECT_EQ(hostApi().getGameBase, nullptr) << "entries it does not bind are empty";
        host.answer = [](const test::FakeHost::Call& call, test::FakeHost::Result& result) {
            result[0] = static_cast<uint8_t>(call.words.size());
            return call.hash != native::getPlayerCharacter;
        };
        host.exists = [](uint64_t hash) { return hash != native::getEntityHeading; };
        EXPECT_EQ(getItemCollected(7), 1) << "one pushed word";
        EXPECT_TRUE(getPlayerCharacter().empty()) << "a null result";
        EXPECT_FALSE(nativeAvailable(native::getEntityHeading));
        ASSERT_EQ(host.calls.size(), 2u);
        EXPECT_EQ(host.calls[0].words, std::vector<uint64_t>{7});
        EXPECT_EQ(host.callCount(native::getPlayerCharacter), 1u);
        EXPECT_EQ(host.totalCalls, 2u);
        notify("shown");
        EXPECT_EQ(host.notifications, std::vector<std::string>{"shown"});
        EXPECT_EQ(host.log.messages(), std::vector<std::string>{"shown"});
        hostApi().scriptWait(0);
        EXPECT_EQ(host.waits, 1);
    }
    EXPECT_EQ(hostApi().logLine, &earlierSink);
    EXPECT_EQ(hostApi().nativeCall, nullptr);
    EXPECT_NE(hostApi().getGameBase, nullptr);
    hostApi() = HostApi{};
}

}  // namespace
}  // namespace kmap
