#include "platform/guarded_memory.h"

#include <atomic>

#include "platform/guarded_memory_observer.h"

namespace kmap::platform {

namespace {

std::atomic<GuardedCopyObserver> observerFunction{nullptr};
std::atomic<void*> observerContext{nullptr};

}  // namespace

bool ReadableSpans::covers(uint64_t start, size_t size) const {
    const uint64_t end = start + size;
    if (end < start) {
        return false;
    }
    uint64_t cursor = start;
    // Each pass moves the cursor to the end of a span holding it; adjoining spans are walked in
    // at most count passes.
    for (size_t pass = 0; pass <= count && cursor < end; ++pass) {
        bool moved = false;
        for (size_t i = 0; i < count; ++i) {
            if (spans[i].begin <= cursor && cursor < spans[i].end) {
                cursor = spans[i].end;
                moved = true;
                break;
            }
        }
        if (!moved) {
            return false;
        }
    }
    return cursor >= end;
}

void ReadableSpans::add(uint64_t begin, uint64_t end) {
    if (end <= begin) {
        return;
    }
    if (count < kMostSpans) {
        spans[count++] = {begin, end};
        return;
    }
    spans[oldest] = {begin, end};
    oldest = (oldest + 1) % kMostSpans;
}

void setGuardedCopyObserver(GuardedCopyObserver observer, void* context) {
    observerContext.store(context, std::memory_order_relaxed);
    observerFunction.store(observer, std::memory_order_release);
}

void notifyGuardedCopy(uint64_t source, size_t size) {
    const GuardedCopyObserver observer = observerFunction.load(std::memory_order_acquire);
    if (observer != nullptr) {
        observer(source, size, observerContext.load(std::memory_order_relaxed));
    }
}

}  // namespace kmap::platform
