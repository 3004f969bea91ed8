#include "game/process_threads.h"

#include <filesystem>

namespace kmap::standin {

std::size_t processThreadCount() {
    std::error_code ec;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        ++count;
    }
    return ec ? static_cast<std::size_t>(-1) : count;
}

}  // namespace kmap::standin
