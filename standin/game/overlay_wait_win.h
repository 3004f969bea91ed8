#pragma once

// What a screenshot waits for: the plug-in's overlay showing what the steps before it changed
// (docs/scenarios.md). The overlay window (this process's window of class
// "KarvonaNativeMapOverlayWndClass") is watched from outside: the frames the plug-in shows are
// counted through its UpdateLayeredWindowIndirect import or the stand-in composition's presents
// (device_hooks.h, composition.h), and its frame loop, which pumps the window's messages once a
// frame, answers messages sent to it.
//
// Thread use: the game's main thread; answers arrive while that thread pumps its messages.

#include <windows.h>

#include <cstdint>

namespace kmap::standin {

class OverlayWait {
public:
    // Starts a wait (`possible` false: there is nothing to wait for, done at once).
    void begin(bool possible);
    // A game frame has run: the first after begin has carried the steps' changes.
    void gameFrame();
    // True once the overlay shows them, or when there is no overlay window to wait for.
    bool done();

private:
    static void CALLBACK answered(HWND, UINT, ULONG_PTR data, LRESULT);
    void ask();

    HWND overlay_ = nullptr;
    bool pending_ = false;           // the game frame with the steps' changes has not run yet
    std::uint64_t shownBefore_ = 0;  // the frames shown before that game frame
    std::uint64_t runFrames_ = 0;    // the frames shown when the current count of answers began
    int inFlight_ = 0;               // messages sent and not yet answered
    int stale_ = 0;                  // of those, the ones of an earlier wait
    int answers_ = 0;
    ULONGLONG begunAt_ = 0;  // GetTickCount64 when the wait began
};

}  // namespace kmap::standin
