#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/plugin_thread.h"

namespace kmap::platform {

namespace {

enum Phase : int { kRunning, kReturned, kGivenUp };

}  // namespace

struct PluginThread::State {
    Body body = nullptr;
    void* context = nullptr;
    pthread_t thread{};
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<int> phase{kRunning};
    std::atomic<bool> begun{false};  // the body has been entered
};

namespace {

void* threadStart(void* parameter) {
    auto* state = static_cast<PluginThread::State*>(parameter);
    state->begun.store(true);
    state->body(state->context);
    bool givenUp = false;
    {
        std::lock_guard lock(state->mutex);
        givenUp = state->phase.exchange(kReturned) == kGivenUp;
        state->changed.notify_all();
    }
    if (givenUp) {
        delete state;  // the stopper has left it to the thread
    }
    return nullptr;
}

}  // namespace

PluginThread::~PluginThread() {
    join();
}

bool PluginThread::start(Body body, void* context) {
    if (state_ != nullptr) {
        return false;
    }
    auto* state = new State;
    state->body = body;
    state->context = context;
    if (pthread_create(&state->thread, nullptr, threadStart, state) != 0) {
        delete state;
        return false;
    }
    state_ = state;
    return true;
}

bool PluginThread::stopForUnload(uint32_t milliseconds) {
    State* state = state_;
    if (state == nullptr) {
        return true;
    }
    state_ = nullptr;
    if (!state->begun.load()) {
        milliseconds = std::min(milliseconds, kNotBegunWaitMs);
    }
    {
        std::unique_lock lock(state->mutex);
        const bool returned =
            state->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                    [state] { return state->phase.load() == kReturned; });
        if (!returned) {
            // Given up: the state is the thread's own now.
            state->phase.store(kGivenUp);
            pthread_detach(state->thread);
            return false;
        }
    }
    // Past its report the thread only leaves: a thread's exit here takes no lock that an unload
    // holds.
    pthread_join(state->thread, nullptr);
    delete state;
    return true;
}

void PluginThread::join() {
    State* state = state_;
    if (state == nullptr) {
        return;
    }
    state_ = nullptr;
    pthread_join(state->thread, nullptr);
    delete state;
}

}  // namespace kmap::platform
