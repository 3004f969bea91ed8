#include <gtest/gtest.h>

#include <atomic>

#include "core/host_api.h"
#include "host/standin_host.h"

// The host's entry points, as the plug-in finds them.
extern "C" {
void scriptRegister(void* module, kmap::ScriptEntry entry);
void scriptUnregister(void* module);
void scriptWait(uint32_t milliseconds);
void nativeInit(uint64_t hash);
void nativePush64(uint64_t word);
uint64_t* nativeCall();
int32_t nativeExists(uint64_t hash);
void keyboardHandlerRegister(kmap::KeyboardHandler handler);
void keyboardHandlerUnregister(kmap::KeyboardHandler handler);
void logLine(const char* line);
}

namespace host = kmap::standin::host;

namespace {

class StandinHost : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        host::clearNatives();
        host::setNativeExists({});
        host::setLogSink({});
        host::clearRecords();
    }
};

TEST_F(StandinHost, NativesAreDispatchedByHashWithTheirWords) {
    std::vector<uint64_t> seen;
    host::installNative(0x1234, [&seen](host::NativeCall& call) {
        seen = call.words;
        call.setResult<int32_t>(static_cast<int32_t>(call.u32(0) + call.u32(1)));
    });
    nativeInit(0x1234);
    nativePush64(40);
    nativePush64(2);
    const uint64_t* result = nativeCall();
    ASSERT_NE(result, nullptr);
    int32_t value = 0;
    std::memcpy(&value, result, sizeof value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(seen, (std::vector<uint64_t>{40, 2}));

    nativeInit(0x9999);  // no handler
    EXPECT_EQ(nativeCall(), nullptr);

    host::installNative(0x1234, [](host::NativeCall& call) { call.nullResult = true; });
    nativeInit(0x1234);
    EXPECT_EQ(nativeCall(), nullptr);

    const std::vector<host::Record> calls = host::records("nativeCall");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].value, 0x1234u);
    EXPECT_EQ(calls[0].words, (std::vector<uint64_t>{40, 2}));
    EXPECT_EQ(calls[1].value, 0x9999u);
    EXPECT_TRUE(calls[1].words.empty()) << "nativeInit starts a new word list";
}

TEST_F(StandinHost, NativeExistsFollowsTheHandlersUnlessToldOtherwise) {
    host::installNative(0x10, [](host::NativeCall&) {});
    EXPECT_EQ(nativeExists(0x10), 1);
    EXPECT_EQ(nativeExists(0x11), 0);
    host::setNativeExists([](uint64_t hash) { return hash == 0x11; });
    EXPECT_EQ(nativeExists(0x10), 0);
    EXPECT_EQ(nativeExists(0x11), 1);
}

TEST_F(StandinHost, LogLinesAreRecordedAndSunk) {
    std::vector<std::string> sunk;
    host::setLogSink([&sunk](const std::string& line) { sunk.push_back(line); });
    logLine("[KarvonaMap] hello");
    EXPECT_EQ(sunk, (std::vector<std::string>{"[KarvonaMap] hello"}));
    ASSERT_EQ(host::recordCount("logLine"), 1u);
    EXPECT_EQ(host::records("logLine")[0].text, "[KarvonaMap] hello");
}

TEST_F(StandinHost, LackingAnEntryIsOnlyPossibleForTheSeventeen) {
    EXPECT_EQ(host::entryNames().size(), 17u);
    EXPECT_FALSE(host::lackEntry("notAnEntry"));
    EXPECT_FALSE(host::lackEntry("lackEntry")) << "the control API is not an entry point";
}

struct KeyEvent {
    uint32_t key;
    int32_t wasDownBefore;
    int32_t isUpNow;
    bool operator==(const KeyEvent&) const = default;
};
std::vector<KeyEvent> keyEvents;

void recordKey(uint32_t key, uint16_t, uint8_t, int32_t, int32_t, int32_t wasDownBefore,
               int32_t isUpNow) {
    keyEvents.push_back({key, wasDownBefore, isUpNow});
}

TEST_F(StandinHost, KeyEventsCarryRepeatAndReleaseFlags) {
    keyEvents.clear();
    keyboardHandlerRegister(recordKey);
    host::keyEvent('N', true);
    host::keyEvent('N', true);
    host::keyEvent('N', false);
    host::pressKey('G');
    keyboardHandlerUnregister(recordKey);
    host::pressKey('X');
    EXPECT_EQ(keyEvents, (std::vector<KeyEvent>{
                             {'N', 0, 0}, {'N', 1, 0}, {'N', 1, 1}, {'G', 0, 0}, {'G', 1, 1}}));
    EXPECT_EQ(host::keyboardHandlerCount(), 0u);
}

std::atomic<bool> scriptQuit{false};
std::atomic<int> scriptTicks{0};

void countingScript() {
    while (!scriptQuit.load()) {
        scriptTicks.fetch_add(1);
        scriptWait(0);
    }
}

TEST_F(StandinHost, TheScriptRunsOneTickPerFrameUntilUnregistered) {
    int module = 0;
    EXPECT_FALSE(host::runFrame()) << "no script yet";
    scriptRegister(&module, countingScript);
    EXPECT_EQ(host::scriptState(), host::ScriptState::Registered);
    EXPECT_EQ(scriptTicks.load(), 0) << "the script starts with the first frame";
    for (int frame = 1; frame <= 20; ++frame) {
        ASSERT_TRUE(host::runFrame());
        ASSERT_EQ(scriptTicks.load(), frame);
        ASSERT_EQ(host::scriptState(), host::ScriptState::Waiting);
    }
    scriptQuit = true;
    scriptUnregister(&module);
    EXPECT_EQ(host::scriptState(), host::ScriptState::Returned);
    EXPECT_EQ(scriptTicks.load(), 20) << "the last return only lets the script see quit";
    EXPECT_FALSE(host::runFrame());
    EXPECT_EQ(host::recordCount("scriptRegister"), 1u);
    EXPECT_EQ(host::recordCount("scriptUnregister"), 1u);
}

}  // namespace
