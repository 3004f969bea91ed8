#include <windows.h>

#include "memory/address_space.h"

namespace kmap::standin::detail {

uint64_t reserveAddressSpace(size_t size) {
    void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
    return reinterpret_cast<uintptr_t>(block);
}

void releaseAddressSpace(uint64_t base, size_t) {
    VirtualFree(reinterpret_cast<void*>(static_cast<uintptr_t>(base)), 0, MEM_RELEASE);
}

bool setPageAccess(uint64_t address, size_t size, bool accessible) {
    void* start = reinterpret_cast<void*>(static_cast<uintptr_t>(address));
    if (accessible) {
        // Committing an already committed page keeps its content; the protection is reset.
        if (VirtualAlloc(start, size, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
            return false;
        }
        DWORD old = 0;
        return VirtualProtect(start, size, PAGE_READWRITE, &old) != 0;
    }
    DWORD old = 0;
    return VirtualProtect(start, size, PAGE_NOACCESS, &old) != 0;
}

}  // namespace kmap::standin::detail
