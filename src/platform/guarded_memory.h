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

// What earlier copies learnt about which address spans are committed and readable, so that a
// later copy inside them skips asking the system (a server call per page region under Wine).
// Only the Windows copies ask and learn; elsewhere the copy itself is the check. A failed copy
// forgets everything; the owner forgets too when the memory may have been given back (a game
// screen closed). No allocation; one owner thread.
class ReadableSpans {
public:
    static constexpr size_t kMostSpans = 16;

    // True when [start, start + size) lies within known spans (which may adjoin).
    bool covers(uint64_t start, size_t size) const;
    // Learns [begin, end); when full, the oldest learnt span makes room.
    void add(uint64_t begin, uint64_t end);
    void clear() { count = 0; }
    size_t size() const { return count; }

private:
    struct Span {
        uint64_t begin = 0;
        uint64_t end = 0;
    };
    Span spans[kMostSpans];
    size_t count = 0;
    size_t oldest = 0;
};

// Copies `size` bytes from `source` to `destination`. True only when every byte was copied;
// on false the destination may hold part of the data. `known` (may be null) is consulted and
// taught as described above.
[[nodiscard]] bool guardedMemoryCopy(uint64_t source, void* destination, size_t size,
                                     ReadableSpans* known = nullptr);

// Copies every range, in order, in as few system calls as the platform allows. True only when
// every byte of every range was copied.
[[nodiscard]] bool guardedMemoryGather(const MemoryRange* ranges, size_t count,
                                       ReadableSpans* known = nullptr);

// Test seam: when set, called after every successful copy with the source range, so a test can
// change the memory between two copies deterministically. Null by default; set it only while
// no other thread copies.
using GuardedCopyObserver = void (*)(uint64_t source, size_t size, void* context);
void setGuardedCopyObserver(GuardedCopyObserver observer, void* context);

}  // namespace kmap::platform
