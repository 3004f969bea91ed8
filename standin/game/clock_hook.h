#pragma once

// The plug-in's millisecond tick count, run ahead on request, so that a scenario can reach what
// the plug-in times by it (the five minutes of the minimap catalog) without waiting for it.
// Windows: the plug-in's import of GetTickCount64 is pointed at a pass-through that adds the
// time asked for. Linux: the plug-in's link to clock_gettime is pointed at one that adds it to
// CLOCK_BOOTTIME, the clock of its tick count (the steady clock it paces frames by stays true).
//
// Thread use: attach on the game's main thread right after the plug-in is loaded; the rest from
// any thread.

#include <string>

namespace kmap::standin {

// Hooks the loaded plug-in `module` (its library handle). False with a reason when it cannot.
bool attachClockHook(void* module, std::string& error);
// From now on the tick count reads `seconds` further ahead (the amounts add up). False with a
// reason when no hook is attached.
bool runClockAhead(double seconds, std::string& error);

}  // namespace kmap::standin
