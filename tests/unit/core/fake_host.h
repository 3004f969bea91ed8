#pragma once
// A host made of plain functions for the core tests: records the native protocol and log lines.
// Install binds the given entries into hostApi(); the destructor restores an empty record.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/host_api.h"

namespace kmap::test {

struct FakeHost {
    struct Call {
        uint64_t hash = 0;
        std::vector<uint64_t> words;
    };
    std::vector<Call> calls;
    std::vector<std::string> logLines;
    std::vector<std::string> notifications;
    alignas(16) unsigned char result[16] = {};
    bool nullResult = false;

    static FakeHost*& current() {
        static FakeHost* host = nullptr;
        return host;
    }

    FakeHost() {
        current() = this;
        HostApi& api = hostApi();
        api = HostApi{};
        api.nativeInit = [](uint64_t hash) { current()->calls.push_back({hash, {}}); };
        api.nativePush64 = [](uint64_t word) { current()->calls.back().words.push_back(word); };
        api.nativeCall = []() -> uint64_t* {
            FakeHost* host = current();
            return host->nullResult ? nullptr : reinterpret_cast<uint64_t*>(host->result);
        };
        api.nativeExists = [](uint64_t hash) -> int32_t { return hash == 0x1234 ? 1 : 0; };
        api.logLine = [](const char* line) { current()->logLines.emplace_back(line); };
        api.showNotification = [](const char* text) {
            current()->notifications.emplace_back(text);
        };
    }
    ~FakeHost() {
        hostApi() = HostApi{};
        current() = nullptr;
    }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    template <typename T>
    void setResult(const T& value) {
        static_assert(sizeof(T) <= sizeof result);
        std::memset(result, 0, sizeof result);
        std::memcpy(result, &value, sizeof value);
    }
};

}  // namespace kmap::test
