#include <sys/uio.h>
#include <unistd.h>

#include "platform/guarded_memory.h"
#include "platform/guarded_memory_observer.h"

namespace kmap::platform {

namespace {

// process_vm_readv on our own pid lets the kernel do the copy: an unreadable source page is a
// short count or EFAULT, never a signal. Sanitizers do not see the source side of the copy,
// which is what we want for memory another thread changes on purpose.
constexpr size_t kMaxRanges = 16;

pid_t ownPid() {
    static const pid_t pid = getpid();
    return pid;
}

bool gatherOnce(const MemoryRange* ranges, size_t count) {
    iovec local[kMaxRanges];
    iovec remote[kMaxRanges];
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        local[i].iov_base = ranges[i].destination;
        local[i].iov_len = ranges[i].size;
        remote[i].iov_base = reinterpret_cast<void*>(static_cast<uintptr_t>(ranges[i].source));
        remote[i].iov_len = ranges[i].size;
        total += ranges[i].size;
    }
    const ssize_t copied = process_vm_readv(ownPid(), local, count, remote, count, 0);
    return copied >= 0 && static_cast<size_t>(copied) == total;
}

}  // namespace

bool guardedMemoryCopy(uint64_t source, void* destination, size_t size, ReadableSpans*) {
    if (size == 0) {
        return true;
    }
    const MemoryRange range{source, destination, size};
    if (!gatherOnce(&range, 1)) {
        return false;
    }
    notifyGuardedCopy(source, size);
    return true;
}

bool guardedMemoryGather(const MemoryRange* ranges, size_t count, ReadableSpans*) {
    for (size_t start = 0; start < count; start += kMaxRanges) {
        const size_t chunk = count - start < kMaxRanges ? count - start : kMaxRanges;
        if (!gatherOnce(ranges + start, chunk)) {
            return false;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        notifyGuardedCopy(ranges[i].source, ranges[i].size);
    }
    return true;
}

}  // namespace kmap::platform
