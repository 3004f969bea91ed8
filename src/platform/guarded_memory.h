#pragma once
// Guarded copies out of this process's own memory. Any thread; no allocation, no lock.
// A copy from an address that is not readable (unmapped, reserved only, no access) ends with
// false instead of a fault. Only reads: nothing is ever written at the source.

#include <cstddef>
#include <cstdint>

namespace kmap::platform {

// One piece of a gathered copy: `size` bytes from address `source` to `destination`.
struct MemoryRange {
    uint64_t source = 0;
    void* destination = nullptr;
    size_t size = 0;
};

// Copies `size` bytes from `source` to `destination`. True only when every byte was copied;
// on false the destination may hold part of the data.
[[nodiscard]] bool guardedMemoryCopy(uint64_t source, void* destination, size_t size);

// Copies every range, in order, in as few system calls as the platform allows. True only when
// every byte of every range was copied.
[[nodiscard]] bool guardedMemoryGather(const MemoryRange* ranges, size_t count);

// Test seam: when set, called after every successful copy with the source range, so a test can
// change the memory between two copies deterministically. Null by default; set it only while
// no other thread copies.
using GuardedCopyObserver = void (*)(uint64_t source, size_t size, void* context);
void setGuardedCopyObserver(GuardedCopyObserver observer, void* context);

}  // namespace kmap::platform
