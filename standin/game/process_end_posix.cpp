#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "process_end.h"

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
