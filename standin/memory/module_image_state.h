#pragma once
// The inside of ModuleImage, shared by its two halves: module_image.cpp (the reserved memory,
// the layout and its switches) and camera_writer.cpp (the per-frame camera writes and the frame
// log). Not for use outside this library.
//
// Threads: every member is guarded by `mutex`, except the writer thread's own start/stop state,
// which is guarded by `writerMutex`.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "memory/module_image.h"

namespace kmap::standin {

namespace image {

inline constexpr size_t kHeapSize = 64u << 20;
// The tail of the heap is never handed out: pointers into it are valid addresses that fault.
inline constexpr size_t kHeapUsable = kHeapSize - (1u << 20);
inline constexpr size_t kFrameLogSize = 256;
inline constexpr int kBucketCount = 64;
inline constexpr int kChainNodes = 40;
// The tear-free block as the reader copies it: 4 matrices of 16 floats, centre x, y and z.
inline constexpr int kBlockFloats = 67;

// A store that a concurrent guarded copy may see half done but that is no data race.
inline void relaxedStoreFloat(uint64_t address, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address)))
        .store(bits, std::memory_order_relaxed);
}

inline void relaxedStore8(uint64_t address, uint8_t value) {
    std::atomic_ref<uint8_t>(*reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)))
        .store(value, std::memory_order_relaxed);
}

}  // namespace image

struct ModuleImage::State {
    mutable std::mutex mutex;
    uint64_t base = 0;
    uint64_t heap = 0;
    uint64_t heapUsed = 0;
    std::vector<uint8_t> committed;  // per page of image then heap: 1 when readable/writable
    std::vector<std::pair<uint64_t, size_t>> unreadable;
    uint32_t reportedBuild = ImageLayout::kGameBuild;

    // objects
    uint64_t manager = 0, registry = 0, buckets = 0;
    uint64_t chain[image::kChainNodes] = {};
    uint64_t otherNodes[4] = {};
    uint64_t cameraBlock = 0, decoyBlock = 0, misalignedBlock = 0;
    uint64_t viewport = 0, decoyViewport = 0;

    // switches
    Break brk = Break::None;
    Fault fault = Fault::None;
    bool mapOpen = true;
    bool dimmed = false;
    bool cursorSet = false;
    float cursorX = 0, cursorY = 0;
    int width = 1920, height = 1080, reportedWidth = 0, reportedHeight = 0;
    TearMode tear = TearMode::None;
    CameraMotion motion;
    bool cameraWritable = true, viewportWritable = true, managerWritable = true;
    double lag = 0;

    // the camera as last written
    bool lastPoseValid = false;
    CameraPose lastPose;
    float stored[image::kBlockFloats] = {};
    bool storedValid = false;
    bool tornWritesAllowed = true;

    WrittenFrame log[image::kFrameLogSize];
    size_t logCount = 0;  // frames written in all; the newest is log[(logCount - 1) % size]

    std::thread writer;
    std::mutex writerMutex;
    std::condition_variable writerWake;
    bool writerStop = false;

    ~State();

    // --- memory (module_image.cpp) -----------------------------------------------------------
    bool inImage(uint64_t a) const { return a >= base && a < base + ImageLayout::kImageSize; }
    bool inHeap(uint64_t a) const { return a >= heap && a < heap + image::kHeapSize; }
    size_t pageIndex(uint64_t page) const;
    void ensureWritable(uint64_t address, size_t size);
    void storeRaw(uint64_t address, const void* data, size_t size);
    void put64(uint64_t address, uint64_t v) { storeRaw(address, &v, 8); }
    void put32(uint64_t address, uint32_t v) { storeRaw(address, &v, 4); }
    void put16(uint64_t address, uint16_t v) { storeRaw(address, &v, 2); }
    void put8(uint64_t address, uint8_t v) { storeRaw(address, &v, 1); }
    void putFloat(uint64_t address, float v) { storeRaw(address, &v, 4); }
    // Per-frame stores: relaxed atomics, so that only the reader's guarded copy is unordered.
    void liveFloat(uint64_t address, float v);
    void live8(uint64_t address, uint8_t v);
    void makeUnreadable(uint64_t address, size_t size);
    void restoreReadable();
    uint64_t allocate(size_t size, size_t alignment);

    // --- layout (module_image.cpp) -----------------------------------------------------------
    uint64_t cameraObject() const {
        return brk == Break::CameraMisaligned ? misalignedBlock : cameraBlock;
    }
    void layoutHeaders();
    void layoutCamera(uint64_t camera, uint64_t viewportContext, uint64_t next, uint32_t state);
    void layoutDecoy();
    void relayout();
    void writeStatic();  // fields that change only with the switches
    void applyFault();

    // --- the camera's frames (camera_writer.cpp) ----------------------------------------------
    WrittenFrame frameFor(const CameraPose& pose) const;
    // Stores the frame's centre, z and matrices (in pieces when tearing), then zoom and cursor.
    void writePose(const CameraPose& pose, WrittenFrame* record);
};

}  // namespace kmap::standin
