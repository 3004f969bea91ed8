#include <windows.h>

#include <atomic>

#include "platform/plugin_thread.h"

namespace kmap::platform {

namespace {

enum Phase : int { kRunning, kReturned, kGivenUp };

// The thread's exit, queued to the parked thread. It is the system's own routine: whenever the
// thread runs it, the plug-in may already be unmapped.
PAPCFUNC systemThreadExit() {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC exitThread = kernel != nullptr ? GetProcAddress(kernel, "ExitThread") : nullptr;
    return reinterpret_cast<PAPCFUNC>(reinterpret_cast<void*>(exitThread));
}

}  // namespace

struct PluginThread::State {
    Body body = nullptr;
    void* context = nullptr;
    HANDLE thread = nullptr;
    HANDLE returned = nullptr;  // manual reset: set as the body has returned
    HANDLE never = nullptr;     // never set: what the parked thread waits for
    PAPCFUNC exit = nullptr;
    std::atomic<int> phase{kRunning};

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
    state->body(state->context);
    if (state->phase.exchange(kReturned) == kGivenUp) {
        // The stopper has left, keeping the module loaded: the thread may return through it.
        delete state;
        return 0;
    }
    // Reports the return and parks in one call, alertable, so that the queued exit ends the
    // thread from inside the wait.
    for (;;) {
        SignalObjectAndWait(state->returned, state->never, INFINITE, TRUE);
    }
}

// Queues the exit to a thread that has reported its return (parked, or a few instructions
// before the park, which it reaches without the loader lock).
void endParkedThread(PluginThread::State& state) {
    WaitForSingleObject(state.returned, INFINITE);
    QueueUserAPC(state.exit, state.thread, 0);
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
    state->exit = systemThreadExit();
    state->returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    state->never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->exit != nullptr && state->returned != nullptr && state->never != nullptr) {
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
    const bool returned = WaitForSingleObject(state->returned, milliseconds) == WAIT_OBJECT_0;
    if (!returned && state->phase.exchange(kGivenUp) == kRunning) {
        // The thread still has the body to finish; the state is its own now.
        return false;
    }
    endParkedThread(*state);
    // Not the thread's handle: its exit waits for the loader lock that this caller holds.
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
    WaitForSingleObject(state->thread, INFINITE);
    delete state;
}

}  // namespace kmap::platform
