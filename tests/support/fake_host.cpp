#include "fake_host.h"

namespace kmap::test {
namespace {

FakeHost* g_current = nullptr;

}  // namespace

FakeHost::Saved::Saved() : api(hostApi()) {
    hostApi() = HostApi{};
}

FakeHost::Saved::~Saved() {
    hostApi() = api;
}

FakeHost::FakeHost(LogCapture::Keep keepLog) : log(keepLog), previous_(g_current) {
    g_current = this;
    HostApi& api = hostApi();
    api.scriptWait = &scriptWait;
    api.nativeInit = &nativeInit;
    api.nativePush64 = &nativePush64;
    api.nativeCall = &nativeCall;
    api.nativeExists = &nativeExists;
    api.showNotification = &showNotification;
    api.blockGameInput = &blockGameInput;
}

FakeHost::~FakeHost() {
    g_current = previous_;
}

void FakeHost::scriptWait(uint32_t) {
    FakeHost& self = *g_current;
    self.waits++;
    self.frame();
    if (self.onWait) {
        self.onWait();
    }
}

void FakeHost::nativeInit(uint64_t hash) {
    FakeHost& self = *g_current;
    self.pending_.hash = hash;
    self.pending_.words.clear();
    if (self.recordCalls) {
        self.calls.push_back({hash, {}});
    }
}

void FakeHost::nativePush64(uint64_t word) {
    FakeHost& self = *g_current;
    self.pending_.words.push_back(word);
    if (self.recordCalls && !self.calls.empty()) {
        self.calls.back().words.push_back(word);
    }
}

uint64_t* FakeHost::nativeCall() {
    FakeHost& self = *g_current;
    self.callsByHash[self.pending_.hash]++;
    self.totalCalls++;
    if (!self.answer) {
        return self.nullResult ? nullptr : reinterpret_cast<uint64_t*>(self.result);
    }
    self.answered_.fill(0);
    const bool answered = self.answer(self.pending_, self.answered_);
    std::memcpy(self.resultWords_, self.answered_.data(), sizeof self.resultWords_);
    return answered ? self.resultWords_ : nullptr;
}

int32_t FakeHost::nativeExists(uint64_t hash) {
    FakeHost& self = *g_current;
    return !self.exists || self.exists(hash) ? 1 : 0;
}

void FakeHost::showNotification(const char* text) {
    g_current->notifications.emplace_back(text);
}

void FakeHost::blockGameInput(int32_t) {
    g_current->blockCalls++;
}

}  // namespace kmap::test
