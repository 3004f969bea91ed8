#pragma once
// Internal to the guarded copy: tells the test observer (if any) about a finished copy.

#include <cstddef>
#include <cstdint>

namespace kmap::platform {

void notifyGuardedCopy(uint64_t source, size_t size);

}  // namespace kmap::platform
