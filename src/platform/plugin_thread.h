#pragma once
// A thread of the plug-in's own, made so that an unload can end it before the plug-in's code is
// unmapped. Every thread the plug-in starts is one of these.
//
// The unload is heard only in the loader's detach notification, under the loader lock. There a
// thread cannot finish exiting (its exit takes the same lock), so waiting for its handle
// deadlocks; and a thread that reports its end and then returns still runs the plug-in's code
// for a moment after the report, when the loader may already have unmapped it. So the body's
// return is reported and the thread parked in one system call that never comes back into the
// plug-in; the stopper then has the system end the parked thread (Windows: the thread's exit is
// queued to it as an asynchronous call, and runs once the loader lock is free). On Linux a
// thread's exit needs no loader lock: the stopper joins it.
//
// A thread that has not returned from its body within the stopper's bound (it is inside a system
// call that waits for the loader lock, such as a device creation loading a library, or it has
// not begun yet) is given up: it goes on later, runs the rest of its body and ends by itself.
// The caller must then keep the module loaded (platform::keepModuleLoaded), and whatever the
// body uses after that point must not be destroyed.
//
// Threads: start, stop and join from one controlling thread; the body runs on the new thread.

#include <cstdint>

namespace kmap::platform {

class PluginThread {
public:
    using Body = void (*)(void* context);

    PluginThread() = default;
    // Joins a thread still running (never under the loader lock: stop it there first).
    ~PluginThread();
    PluginThread(const PluginThread&) = delete;
    PluginThread& operator=(const PluginThread&) = delete;

    // Starts `body(context)` on a new thread; false when no thread could be made. Only when no
    // thread is held (never started, joined or stopped).
    [[nodiscard]] bool start(Body body, void* context);

    // A thread is held: started and neither joined nor stopped.
    bool held() const { return state_ != nullptr; }

    // A thread that has not begun its body yet waits for the loader lock to begin at all: an
    // unload waits at most this long for it.
    static constexpr uint32_t kNotBegunWaitMs = 250;

    // For the unload, under the loader lock: waits at most `milliseconds` (kNotBegunWaitMs for
    // a thread that has not begun) for the body to return and lets the thread end. True when the
    // thread has ended or is ending without running any more of the plug-in's code; false when it
    // was given up (see above). Either way no thread is held afterwards.
    [[nodiscard]] bool stopForUnload(uint32_t milliseconds);

    // Waits for the body to return and for the thread to end. Never under the loader lock.
    void join();

    struct State;

private:
    State* state_ = nullptr;
};

}  // namespace kmap::platform
