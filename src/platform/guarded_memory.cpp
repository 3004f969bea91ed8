#include "platform/guarded_memory.h"

#include <atomic>

#include "platform/guarded_memory_observer.h"

namespace kmap::platform {

namespace {

std::atomic<GuardedCopyObserver> observerFunction{nullptr};
std::atomic<void*> observerContext{nullptr};

}  // namespace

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
