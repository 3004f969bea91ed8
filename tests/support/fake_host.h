#pragma once
// A host made of plain functions: the native protocol, script waits, input blocking, log lines
// and notifications of hostApi(), recorded. What a native answers is pluggable (a fixed result
// by default; the game tests answer from a stand-in world). One instance at a time: hostApi()
// is process-wide. The entries it does not bind are empty while it lives, and what was there
// before comes back when it goes.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/host_api.h"
#include "log_capture.h"

namespace kmap::test {

class FakeHost {
public:
    struct Call {
        uint64_t hash = 0;
        std::vector<uint64_t> words;
    };
    using Result = std::array<uint8_t, 32>;
    // Writes one call's result (zeroed before); false stands for the host's null result.
    using Answer = std::function<bool(const Call& call, Result& result)>;

    explicit FakeHost(LogCapture::Keep keepLog = LogCapture::Keep::lines);
    virtual ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

private:
    // First member: empties hostApi() before the others bind theirs, restores it after them.
    struct Saved {
        HostApi api;
        Saved();
        ~Saved();
    } saved_;

public:
    // Every call in order with its pushed words, while recordCalls is on (long runs turn it
    // off and read the counts).
    std::vector<Call> calls;
    bool recordCalls = true;
    uint64_t totalCalls = 0;
    std::map<uint64_t, uint64_t> callsByHash;
    LogCapture log;
    std::vector<std::string> notifications;
    int waits = 0;
    int blockCalls = 0;
    // Runs inside every scriptWait, after frame().
    std::function<void()> onWait;
    // Without one, every call answers the fixed result below.
    Answer answer;
    // Without one, every native exists.
    std::function<bool(uint64_t hash)> exists;

    alignas(16) unsigned char result[16] = {};
    bool nullResult = false;
    template <typename T>
    void setResult(const T& value) {
        static_assert(sizeof(T) <= sizeof result);
        std::memset(result, 0, sizeof result);
        std::memcpy(result, &value, sizeof value);
    }

    uint64_t callCount(uint64_t hash) const {
        auto it = callsByHash.find(hash);
        return it == callsByHash.end() ? 0 : it->second;
    }
    void resetCounts() {
        calls.clear();
        callsByHash.clear();
        totalCalls = 0;
    }

protected:
    // One frame of whatever stands behind the host, at every scriptWait.
    virtual void frame() {}

private:
    static void scriptWait(uint32_t milliseconds);
    static void nativeInit(uint64_t hash);
    static void nativePush64(uint64_t word);
    static uint64_t* nativeCall();
    static int32_t nativeExists(uint64_t hash);
    static void showNotification(const char* text);
    static void blockGameInput(int32_t block);

    FakeHost* previous_;
    Call pending_;
    Result answered_{};
    alignas(16) uint64_t resultWords_[4] = {};
};

}  // namespace kmap::test
