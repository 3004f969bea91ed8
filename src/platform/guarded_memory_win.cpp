#include <windows.h>

#include "platform/guarded_memory.h"
#include "platform/guarded_memory_observer.h"

namespace kmap::platform {

namespace {

// Every page of the range must be committed and readable. ReadProcessMemory alone refuses
// such pages on Windows, but Wine serves it through the host kernel and reads reserved and
// no-access pages as if they were readable, so the pages are asked first, unless an earlier
// answer covers them.
bool rangeReadable(uintptr_t start, size_t size, ReadableSpans* known) {
    const uintptr_t end = start + size;
    if (end < start) {
        return false;
    }
    if (known != nullptr && known->covers(start, size)) {
        return true;
    }
    uintptr_t cursor = start;
    while (cursor < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<LPCVOID>(cursor), &info, sizeof info) == 0) {
            return false;
        }
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (info.State != MEM_COMMIT || (info.Protect & readable) == 0 ||
            (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
            return false;
        }
        const uintptr_t regionEnd =
            reinterpret_cast<uintptr_t>(info.BaseAddress) + static_cast<uintptr_t>(info.RegionSize);
        if (regionEnd <= cursor) {
            return false;
        }
        if (known != nullptr) {
            known->add(reinterpret_cast<uintptr_t>(info.BaseAddress), regionEnd);
        }
        cursor = regionEnd;
    }
    return true;
}

}  // namespace

// ReadProcessMemory on our own process: an unreadable source is a FALSE return (the kernel
// probes the pages), never an access violation in our code.
bool guardedMemoryCopy(uint64_t source, void* destination, size_t size, ReadableSpans* known) {
    if (size == 0) {
        return true;
    }
    const uintptr_t start = static_cast<uintptr_t>(source);
    if (!rangeReadable(start, size, known)) {
        if (known != nullptr) {
            known->clear();
        }
        return false;
    }
    SIZE_T copied = 0;
    const BOOL ok = ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<LPCVOID>(start),
                                      destination, size, &copied);
    if (!ok || copied != size) {
        if (known != nullptr) {
            known->clear();
        }
        return false;
    }
    notifyGuardedCopy(source, size);
    return true;
}

bool guardedMemoryGather(const MemoryRange* ranges, size_t count, ReadableSpans* known) {
    for (size_t i = 0; i < count; ++i) {
        if (!guardedMemoryCopy(ranges[i].source, ranges[i].destination, ranges[i].size, known)) {
            return false;
        }
    }
    return true;
}

}  // namespace kmap::platform
