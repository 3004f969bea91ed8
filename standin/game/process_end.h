#pragma once

// How the stand-in game's process ends after a scenario.

namespace kmap::standin {

// Ends the process with `code`. Windows: at once, because the process exit with the plug-in
// still loaded does not return under Wine (under Wine on Linux with the kernel's exit_group,
// elsewhere TerminateProcess); on other systems an ordinary exit, which runs the plug-in's
// unload steps.
[[noreturn]] void endProcess(int code);

}  // namespace kmap::standin
