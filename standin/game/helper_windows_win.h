#pragma once

// The windows around the stand-in game's own: decoys for the overlay's search of the game
// window (black, never active, beside the game's client area and above the game window in the
// z-order), and a window of another process that takes the foreground. Helper processes are
// this program started again in a helper mode (game_window.h: runOtherWindow,
// runDecoyWindow); each ends with the game's process however that ends.
//
// Thread use: the game's main thread. `pump` dispatches the game's messages while a helper
// comes up.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace kmap::standin {

class HelperWindows {
public:
    // A window of another process takes the foreground (any earlier one ends first).
    bool defocus(const std::function<void()>& pump, std::string& error);
    // `other_process`: a helper process shows a window of `className`; `large` / `class`: this
    // process does (docs/scenarios.md); the game window keeps the foreground.
    bool openDecoy(HWND game, const std::string& kind, const std::string& className,
                   const std::function<void()>& pump, std::string& error);
    // Decoys stay above the game window, so a search in z-order meets them first.
    void raiseDecoys();
    void endOther();   // the other window's process ends
    void endDecoys();  // decoy windows closed, their processes ended

private:
    PROCESS_INFORMATION other_{};
    std::vector<HWND> decoys_;                       // this process's decoy windows
    std::vector<PROCESS_INFORMATION> decoyHelpers_;  // processes showing a decoy
    std::vector<HWND> helperWindows_;                // their windows
};

}  // namespace kmap::standin
