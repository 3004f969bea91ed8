#pragma once
// A host for the script-thread tests: the toolkit's host fake whose natives a stand-in World
// answers, one world frame per scriptWait(0). A test may replace single natives with its own
// handler, or take one away.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fake_host.h"
#include "world/world.h"

namespace kmap::testing {

class WorldHost : public test::FakeHost {
public:
    using Handler =
        std::function<bool(const std::vector<uint64_t>& words, std::array<uint8_t, 32>& result)>;

    explicit WorldHost(double frameSeconds = 1.0 / 60.0) : frameSeconds_(frameSeconds) {
        recordCalls = false;  // the loop tests run thousands of ticks: counts only
        answer = [this](const Call& call, Result& result) {
            auto it = overrides_.find(call.hash);
            if (it != overrides_.end()) {
                return it->second(call.words, result);
            }
            // Never a null word pointer, also for natives without arguments.
            static const uint64_t noWords[1] = {0};
            return world.callNative(call.hash, call.words.empty() ? noWords : call.words.data(),
                                    call.words.size(), result);
        };
        exists = [this](uint64_t hash) {
            return missing_.count(hash) == 0 && world.nativeExists(hash);
        };
    }

    standin::World world;

    void override(uint64_t hash, Handler handler) { overrides_[hash] = std::move(handler); }
    void removeNative(uint64_t hash) { missing_[hash] = true; }

    bool logged(const std::string& line) const {
        for (const auto& l : log.lines()) {
            if (l == "[KarvonaMap] " + line) {
                return true;
            }
        }
        return false;
    }
    // Log lines that start with the prefix (after "[KarvonaMap] ").
    std::vector<std::string> logsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : log.messages()) {
            if (l.rfind(prefix, 0) == 0) {
                out.push_back(l);
            }
        }
        return out;
    }
    uint64_t calls(uint64_t hash) const { return callCount(hash); }

protected:
    void frame() override { world.step(frameSeconds_); }

private:
    double frameSeconds_;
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
