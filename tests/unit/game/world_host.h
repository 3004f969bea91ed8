#pragma once
// A host for the script-thread tests: the native entries of hostApi() answered by a stand-in
// World, one world frame per scriptWait(0), log lines and notifications collected. Single
// instance at a time (hostApi() is process-wide); the previous entries come back on destruction.
// A test may replace single natives with its own handler.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/host_api.h"
#include "world.h"

namespace kmap::testing {

class WorldHost {
public:
    using Handler =
        std::function<bool(const std::vector<uint64_t>& words, std::array<uint8_t, 32>& result)>;

    explicit WorldHost(double frameSeconds = 1.0 / 60.0) : frameSeconds_(frameSeconds) {
        saved_ = hostApi();
        current_ = this;
        HostApi& host = hostApi();
        host.scriptWait = &scriptWait;
        host.nativeInit = &nativeInit;
        host.nativePush64 = &nativePush64;
        host.nativeCall = &nativeCall;
        host.nativeExists = &nativeExists;
        host.logLine = &logLine;
        host.showNotification = &showNotification;
        host.blockGameInput = &blockGameInput;
    }
    ~WorldHost() {
        hostApi() = saved_;
        current_ = nullptr;
    }
    WorldHost(const WorldHost&) = delete;
    WorldHost& operator=(const WorldHost&) = delete;

    standin::World world;
    std::vector<std::string> logs;
    std::vector<std::string> notifications;
    int waits = 0;
    int blockCalls = 0;
    std::map<uint64_t, uint64_t> callsByHash;
    uint64_t totalCalls = 0;
    // Runs inside every scriptWait(0), after the world frame.
    std::function<void()> onWait;

    void override(uint64_t hash, Handler handler) { overrides_[hash] = std::move(handler); }
    void removeNative(uint64_t hash) { missing_[hash] = true; }

    bool logged(const std::string& line) const {
        for (const auto& l : logs) {
            if (l == "[KarvonaMap] " + line) {
                return true;
            }
        }
        return false;
    }
    // Log lines that start with the prefix (after "[KarvonaMap] ").
    std::vector<std::string> logsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : logs) {
            if (l.rfind("[KarvonaMap] " + prefix, 0) == 0) {
                out.push_back(l.substr(13));
            }
        }
        return out;
    }
    uint64_t calls(uint64_t hash) const {
        auto it = callsByHash.find(hash);
        return it == callsByHash.end() ? 0 : it->second;
    }
    void resetCounts() {
        callsByHash.clear();
        totalCalls = 0;
    }

private:
    static void scriptWait(uint32_t) {
        current_->waits++;
        current_->world.step(current_->frameSeconds_);
        if (current_->onWait) {
            current_->onWait();
        }
    }
    static void nativeInit(uint64_t hash) {
        current_->hash_ = hash;
        current_->words_.clear();
    }
    static void nativePush64(uint64_t word) { current_->words_.push_back(word); }
    static uint64_t* nativeCall() {
        WorldHost& self = *current_;
        self.callsByHash[self.hash_]++;
        self.totalCalls++;
        self.result_.fill(0);
        bool answered;
        auto it = self.overrides_.find(self.hash_);
        if (it != self.overrides_.end()) {
            answered = it->second(self.words_, self.result_);
        } else {
            // Never a null word pointer, also for natives without arguments.
            static const uint64_t noWords[1] = {0};
            answered = self.world.callNative(self.hash_,
                                             self.words_.empty() ? noWords : self.words_.data(),
                                             self.words_.size(), self.result_);
        }
        std::memcpy(self.resultWords_, self.result_.data(), sizeof self.resultWords_);
        return answered ? self.resultWords_ : nullptr;
    }
    static int32_t nativeExists(uint64_t hash) {
        if (current_->missing_.count(hash) != 0) {
            return 0;
        }
        return current_->world.nativeExists(hash) ? 1 : 0;
    }
    static void logLine(const char* line) { current_->logs.emplace_back(line); }
    static void showNotification(const char* text) { current_->notifications.emplace_back(text); }
    static void blockGameInput(int32_t) { current_->blockCalls++; }

    static inline WorldHost* current_ = nullptr;
    HostApi saved_;
    double frameSeconds_;
    uint64_t hash_ = 0;
    std::vector<uint64_t> words_;
    std::array<uint8_t, 32> result_{};
    uint64_t resultWords_[4] = {};
    std::map<uint64_t, Handler> overrides_;
    std::map<uint64_t, bool> missing_;
};

// Reads a 32-bit float out of a pushed word's low or high half.
inline float wordFloat(uint64_t word, bool high) {
    auto bits = static_cast<uint32_t>(high ? word >> 32 : word);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <typename T>
void putResult(std::array<uint8_t, 32>& result, T value) {
    std::memcpy(result.data(), &value, sizeof value);
}

}  // namespace kmap::testing
