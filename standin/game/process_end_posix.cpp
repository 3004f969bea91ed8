#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "game/process_end.h"

#if defined(__SANITIZE_THREAD__)
// The process ends with the plug-in still loaded (as when the game quits) and without the exit
// handlers, so its threads are never joined: TSan's end-of-process report of threads that
// finished unjoined would fail every run that left one (the progress importer's scan thread,
// say). The scenarios that unload the plug-in check that its threads are gone.
extern "C" const char* __tsan_default_options() {
    return "report_thread_leaks=0";
}
#endif

namespace kmap::standin {

void endProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check an ordinary exit would run (it ends the process when it finds a leak).
    __lsan_do_leak_check();
#endif
    _exit(code);
}

}  // namespace kmap::standin
