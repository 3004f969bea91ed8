#include <sys/mman.h>

#include "memory/address_space.h"

namespace kmap::standin::detail {

uint64_t reserveAddressSpace(size_t size) {
    void* block =
        mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) {
        return 0;
    }
    return reinterpret_cast<uintptr_t>(block);
}

void releaseAddressSpace(uint64_t base, size_t size) {
    munmap(reinterpret_cast<void*>(static_cast<uintptr_t>(base)), size);
}

bool setPageAccess(uint64_t address, size_t size, bool accessible) {
    return mprotect(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size,
                    accessible ? PROT_READ | PROT_WRITE : PROT_NONE) == 0;
}

}  // namespace kmap::standin::detail
