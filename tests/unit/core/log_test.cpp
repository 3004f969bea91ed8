#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "fake_host.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kmap {
namespace {

using test::FakeHost;

// Collects what the plug-in writes to the debugger output while `run` runs: standard error on
// Linux; on Windows the exception that OutputDebugStringA raises for a debugger, seen by a
// vectored handler before the system's own handler swallows it.
#ifdef _WIN32
std::string* debugSink = nullptr;

LONG CALLBACK collectDebugString(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2 &&
        debugSink != nullptr) {
        const size_t length = static_cast<size_t>(record->ExceptionInformation[0]);
        const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        debugSink->append(text, length > 0 ? length - 1 : 0);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

template <typename Run>
std::string captureDebugOutput(Run run) {
    std::string captured;
    debugSink = &captured;
    void* handler = AddVectoredExceptionHandler(1, collectDebugString);
    run();
    RemoveVectoredExceptionHandler(handler);
    debugSink = nullptr;
    return captured;
}
#else
template <typename Run>
std::string captureDebugOutput(Run run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}
#endif

TEST(Log, LineCarriesThePrefixAndGoesToTheHost) {
    FakeHost host;
    logMessage("value %d of %s", 42, "answer");
    ASSERT_EQ(host.logLines.size(), 1u);
    EXPECT_EQ(host.logLines[0], "[KarvonaMap] value 42 of answer");
}

TEST(Log, LongMessageIsCutTo1023BytesWithThePrefix) {
    FakeHost host;
    const std::string longText(3000, 'x');
    logMessage("%s", longText.c_str());
    ASSERT_EQ(host.logLines.size(), 1u);
    EXPECT_EQ(host.logLines[0].size(), 1023u);
    EXPECT_EQ(host.logLines[0], "[KarvonaMap] " + std::string(1010, 'x'));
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
    EXPECT_EQ(host.logLines, (std::vector<std::string>{"[KarvonaMap] Teleported to a place"}));

    hostApi().showNotification = nullptr;
    notify("100% logged");  // the text is never a format
    EXPECT_EQ(host.notifications.size(), 1u);
    EXPECT_EQ(host.logLines.back(), "[KarvonaMap] 100% logged");
}

}  // namespace
}  // namespace kmap
