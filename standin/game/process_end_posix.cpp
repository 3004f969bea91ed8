#include <cstdio>
#include <cstdlib>

#include "game/process_end.h"

namespace kmap::standin {

void endProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}

}  // namespace kmap::standin
