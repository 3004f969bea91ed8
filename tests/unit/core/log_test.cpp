#include <gtest/gtest.h>

#include <string>

#include "host/check_support.h"
#include "core/log.h"
#include "fake_host.h"

namespace kmap {
namespace {

using test::FakeHost;

// What the plug-in writes to the debugger output while `run` runs.
template <typename Run>
std::string captureDebugOutput(Run run) {
    standin::check::startDebugCapture();
    run();
    return standin::check::stopDebugCapture();
}

TEST(Log, LineCarriesThePrefixAndGoesToTheHost) {
    FakeHost host;
    logMessage("value %d of %s", 42, "answer");
    ASSERT_EQ(host.log.lines().size(), 1u);
    EXPECT_EQ(host.log.lines()[0], "[KarvonaMap] value 42 of answer");
}

TEST(Log, LongMessageIsCutTo1023BytesWithThePrefix) {
    FakeHost host;
    const std::string longText(3000, 'x');
    logMessage("%s", longText.c_str());
    ASSERT_EQ(host.log.lines().size(), 1u);
    EXPECT_EQ(host.log.lines()[0].size(), 1023u);
    EXPECT_EQ(host.log.lines()[0], "[KarvonaMap] " + std::string(1010, 'x'));
}

TEST(Log, WithoutLogLineTheDebuggerGetsTheLineAndALineEnd) {
    FakeHost host;
    hostApi().logLine = nullptr;
    const std::string out = captureDebugOutput([] { logMessage("no host log %u", 7u); });
    EXPECT_EQ(out, "[KarvonaMap] no host log 7\n");
}

TEST(Log, NotifyShowsAndLogs) {
    FakeHost host;
    notify("Teleported to a place");
    EXPECT_EQ(host.notifications, (std::vector<std::string>{"Teleported to a place"}));
    EXPECT_EQ(host.log.lines(), (std::vector<std::string>{"[KarvonaMap] Teleported to a place"}));

    hostApi().showNotification = nullptr;
    notify("100% logged");  // the text is never a format
    EXPECT_EQ(host.notifications.size(), 1u);
    EXPECT_EQ(host.log.lines().back(), "[KarvonaMap] 100% logged");
}

}  // namespace
}  // namespace kmap
