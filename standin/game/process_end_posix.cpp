#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "process_end.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#if defined(__SANITIZE_THREAD__)
// For the same reason TSan's end-of-process report of threads that finished unjoined is off:
// the plug-in is still loaded when the process ends, so its threads are never joined (the
// scenarios that unload it check that its threads are gone).
extern "C" const char* __tsan_default_options() {
    return "report_thread_leaks=0";
}
#endif

namespace kmap::standin {

void endProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // The plug-in is still loaded and its threads still run (a teleport's ground search can
    // outlast the last step), as when the game quits. The exit handlers would destroy the
    // plug-in's and the stand-in's objects under them, and the plug-in's destructor, taking the
    // exit for an unload, would even wake its parked script into a tick. So the process ends
    // at once, as the Windows build's does; under ASan the end-of-process leak check is made
    // here first, as exit would have made it.
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    _exit(code);
}

}  // namespace kmap::standin
