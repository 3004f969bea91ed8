#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/plugin_thread.h"

namespace kmap::platform {

namespace {

enum Phase : int { kRunning, kReturned, kGivenUp };

// How long the end of a parked thread is waited for: it needs no lock, only the system's time.
constexpr DWORD kParkedEndMs = 2000;

}  // namespace

struct PluginThread::State {
    Body body = nullptr;
    void* context = nullptr;
    HANDLE thread = nullptr;
    HANDLE returned = nullptr;  // manual reset: set as the body has returned
    HANDLE never = nullptr;     // never set: what the parked thread waits for
    std::atomic<int> phase{kRunning};
    std::atomic<bool> begun{false};  // the body has been entered

    ~State() {
        for (HANDLE handle : {thread, returned, never}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
    }
};

namespace {

DWORD WINAPI threadStart(void* parameter) {
    auto* state = static_cast<PluginThread::State*>(parameter);
    state->begun.store(true);
    state->body(state->context);
    if (state->phase.exchange(kReturned) == kGivenUp) {
        // The stopper has left, keeping the module loaded: the thread may return through it.
        delete state;
        return 0;
    }
    // Reports the return and parks in one call, not alertable: nothing brings the thread back
    // into the plug-in's code, and the stopper ends it where it waits.
    for (;;) {
        SignalObjectAndWait(state->returned, state->never, INFINITE, FALSE);
    }
}

// Waits for `event`, answering meanwhile the messages that other threads send to this thread's
// windows: the thread being stopped gives the game its foreground back and destroys its window,
// which sends messages to the game's window, whose thread may be the one that waits here (an
// unload from the game's main thread). Posted messages stay queued.
bool waitAnsweringSentMessages(HANDLE event, DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            const ULONGLONG now = GetTickCount64();
            left = now >= end ? 0 : static_cast<DWORD>(end - now);
        }
        const DWORD result = MsgWaitForMultipleObjectsEx(1, &event, left, QS_SENDMESSAGE, 0);
        if (result == WAIT_OBJECT_0) {
            return true;
        }
        if (result != WAIT_OBJECT_0 + 1) {
            return false;
        }
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// Ends a thread that has reported its return: the report and the wait are one system call, so
// the thread is inside the system from the report on. It holds no lock there and has nothing
// left to do, so it is terminated where it waits; a terminated thread runs no exit
// notifications, so its end needs no loader lock and can be waited for even inside an unload.
void endParkedThread(PluginThread::State& state) {
    waitAnsweringSentMessages(state.returned, INFINITE);
    TerminateThread(state.thread, 0);
    WaitForSingleObject(state.thread, kParkedEndMs);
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
    state->returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    state->never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->returned != nullptr && state->never != nullptr) {
        state->thread = CreateThread(nullptr, 0, threadStart, state, 0, nullptr);
    }
    if (state->thread == nullptr) {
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
    const bool returned = waitAnsweringSentMessages(state->returned, milliseconds);
    if (!returned && state->phase.exchange(kGivenUp) == kRunning) {
        // The thread still has the body to finish; the state is its own now.
        return false;
    }
    endParkedThread(*state);
    delete state;
    return true;
}

void PluginThread::join() {
    State* state = state_;
    if (state == nullptr) {
        return;
    }
    state_ = nullptr;
    endParkedThread(*state);
    delete state;
}

}  // namespace kmap::platform
