#pragma once

// How the stand-in game's process ends after a scenario.

namespace kmap::standin {

// Ends the process with `code`, at once and every thread with it, as a game's process end ends
// its threads before any library is told. Windows: the process exit with the plug-in still
// loaded does not return under Wine (under Wine on Linux with the kernel's exit_group, elsewhere
// TerminateProcess). Other systems: `_exit` after the leak check of a sanitizer build; an
// ordinary exit would destroy the static objects of the stand-in and of the plug-in while the
// plug-in's threads still use them (a tick or a frame outliving the scenario's quit). Unloads
// are the scenarios' own `unload` steps.
[[noreturn]] void endProcess(int code);

}  // namespace kmap::standin
