#pragma once
// Counts the program's heap allocations: include from exactly one source file of a benchmark
// program (it replaces the global operator new).

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace kmap::bench {
inline std::atomic<uint64_t> allocations{0};
}  // namespace kmap::bench

// The replaced operators pair malloc with free; GCC's check cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    kmap::bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* pointer = std::malloc(size == 0 ? 1 : size)) {
        return pointer;
    }
    throw std::bad_alloc();
}
void operator delete(void* pointer) noexcept {
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    std::free(pointer);
}
