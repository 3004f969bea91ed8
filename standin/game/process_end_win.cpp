#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "process_end.h"

namespace kmap::standin {

void endProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    std::_Exit(code);
}

}  // namespace kmap::standin
