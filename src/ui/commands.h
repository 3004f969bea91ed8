#pragma once
// The command ids: what a button, a settings row or a key asks the command dispatcher to do.
// Drawing code registers its buttons under these ids (ButtonHit) and the input code runs the
// command of the id it hit. The values are fixed: an id the dispatcher does not know does
// nothing.

#include <cstdint>

namespace kmap {

enum class CommandId : int32_t {
    None = 0,
    ToggleCollected = 30,  // detail card
    Teleport = 31,
    CloseCard = 32,
    Calibrate = 33,
};

}  // namespace kmap
