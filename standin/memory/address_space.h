#pragma once
// Reserving address space and committing or protecting pages in it, for the stand-in image.

#include <cstddef>
#include <cstdint>

namespace kmap::standin::detail {

constexpr size_t kPageSize = 4096;

// Reserves `size` bytes without access; 0 on failure.
uint64_t reserveAddressSpace(size_t size);
void releaseAddressSpace(uint64_t base, size_t size);
// Makes whole pages readable and writable (committing them) or inaccessible (keeping content).
bool setPageAccess(uint64_t address, size_t size, bool accessible);

}  // namespace kmap::standin::detail
