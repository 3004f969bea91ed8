// The image's memory (reserved, committed page by page), its layout and the switches that
// break it or make parts of it unreadable.
#include "memory/module_image.h"

#include <cstring>

#include "memory/address_space.h"
#include "memory/module_image_state.h"

namespace kmap::standin {

namespace {

using L = ImageLayout;

// Placing the viewport context 0x500 bytes into a page puts a page boundary between the
// viewport size and the matrices and another between the matrices and the active byte.
constexpr uint64_t kViewportPageOffset = 0x500;
constexpr uint8_t kFingerprint[8] = {0x56, 0x48, 0x83, 0xEC, 0x30, 0x48, 0x89, 0xCE};
constexpr uint64_t kVtableOffset = 0x1000;  // some read-only data of the image

uint64_t pageOf(uint64_t address) {
    return address & ~static_cast<uint64_t>(detail::kPageSize - 1);
}

}  // namespace

// --- memory ----------------------------------------------------------------------------------

ModuleImage::State::~State() {
    if (base != 0) {
        detail::releaseAddressSpace(base, L::kImageSize);
    }
    if (heap != 0) {
        detail::releaseAddressSpace(heap, image::kHeapSize);
    }
}

size_t ModuleImage::State::pageIndex(uint64_t page) const {
    if (inImage(page)) {
        return static_cast<size_t>((page - base) / detail::kPageSize);
    }
    return static_cast<size_t>(L::kImageSize / detail::kPageSize +
                               (page - heap) / detail::kPageSize);
}

void ModuleImage::State::ensureWritable(uint64_t address, size_t size) {
    for (uint64_t page = pageOf(address); page < address + size; page += detail::kPageSize) {
        if (!inImage(page) && !inHeap(page)) {
            continue;
        }
        uint8_t& flag = committed[pageIndex(page)];
        if (flag == 0 && detail::setPageAccess(page, detail::kPageSize, true)) {
            flag = 1;
        }
    }
}

void ModuleImage::State::storeRaw(uint64_t address, const void* data, size_t size) {
    if (!(inImage(address) && inImage(address + size - 1)) &&
        !(inHeap(address) && inHeap(address + size - 1))) {
        return;
    }
    ensureWritable(address, size);
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), data, size);
}

void ModuleImage::State::liveFloat(uint64_t address, float v) {
    ensureWritable(address, 4);
    image::relaxedStoreFloat(address, v);
}

void ModuleImage::State::live8(uint64_t address, uint8_t v) {
    ensureWritable(address, 1);
    image::relaxedStore8(address, v);
}

void ModuleImage::State::makeUnreadable(uint64_t address, size_t size) {
    for (uint64_t page = pageOf(address); page < address + size; page += detail::kPageSize) {
        if (!inImage(page) && !inHeap(page)) {
            continue;
        }
        uint8_t& flag = committed[pageIndex(page)];
        if (flag != 0 && detail::setPageAccess(page, detail::kPageSize, false)) {
            flag = 0;
            unreadable.emplace_back(page, detail::kPageSize);
        }
    }
}

void ModuleImage::State::restoreReadable() {
    for (const auto& [page, size] : unreadable) {
        ensureWritable(page, size);
    }
    unreadable.clear();
}

uint64_t ModuleImage::State::allocate(size_t size, size_t alignment) {
    const uint64_t start =
        (heap + heapUsed + alignment - 1) & ~static_cast<uint64_t>(alignment - 1);
    if (start + size > heap + image::kHeapUsable) {
        return 0;
    }
    heapUsed = start + size - heap;
    return start;
}

// --- layout ----------------------------------------------------------------------------------

void ModuleImage::State::layoutHeaders() {
    put16(base, brk == Break::BadMzHeader ? 0x584D : 0x5A4D);
    put32(base + 0x3C, static_cast<uint32_t>(L::kPeHeaderOffset));
    const uint64_t pe = base + L::kPeHeaderOffset;
    put32(pe, brk == Break::BadPeSignature ? 0x5850 : 0x4550);
    put16(pe + 4, 0x8664);    // machine: x64
    put16(pe + 6, 1);         // sections
    put16(pe + 0x14, 0xF0);   // size of the optional header
    put16(pe + 0x16, 0x22);   // executable, large-address aware
    put16(pe + 0x18, 0x20B);  // PE32+
    put32(pe + 0x50, brk == Break::SmallImage ? 0x7F00000 : static_cast<uint32_t>(L::kImageSize));
    uint8_t code[8];
    std::memcpy(code, kFingerprint, 8);
    if (brk == Break::WrongFingerprint) {
        code[7] = 0xCF;
    }
    storeRaw(base + L::kFingerprintOffset, code, 8);
    put64(base + kVtableOffset, base + 0x2000);
}

void ModuleImage::State::layoutCamera(uint64_t camera, uint64_t viewportContext, uint64_t next,
                                      uint32_t state) {
    put64(camera,
          brk == Break::CameraFirstWordNull && camera == cameraObject() ? 0 : base + kVtableOffset);
    put32(camera + L::kCameraStateBits, state);
    put8(camera + L::kCameraFlagA, 1);
    put8(camera + L::kCameraFlagB, brk == Break::CameraFlagByte ? 2 : 1);
    put64(camera + L::kCameraViewport,
          brk == Break::ViewportPointerNull && camera == cameraObject() ? 0 : viewportContext);
    put64(camera + L::kCameraListNode + L::kListNodeNext, next);
    putFloat(camera + L::kCameraExtra, 1.0f);
    put32(camera + L::kCameraFlag, 0);
    put8(camera + L::kCameraDimmed, 0);
    put8(viewportContext + L::kViewportActive,
         brk == Break::ViewportInactive && camera == cameraObject() ? 0 : 1);
}

void ModuleImage::State::layoutDecoy() {
    // A camera of another view (a minimap, say) with its own still projection.
    CameraPose decoyPose{-2500.0, 1800.0, 0.5, 12.0};
    const CameraMatrices m = cameraMatrices(decoyPose, 800, 600);
    for (int i = 0; i < 4; ++i) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                putFloat(decoyViewport + L::kMatrix[i] + 4 * (r * 4 + c),
                         static_cast<float>(m.m[i][r][c]));
            }
        }
    }
    putFloat(decoyViewport + L::kViewportWidth, 800.0f);
    putFloat(decoyViewport + L::kViewportHeight, 600.0f);
    putFloat(decoyBlock + L::kCameraCenterX, static_cast<float>(decoyPose.centerX));
    putFloat(decoyBlock + L::kCameraCenterY, static_cast<float>(decoyPose.centerY));
    putFloat(decoyBlock + L::kCameraZ, static_cast<float>(decoyPose.z));
    putFloat(decoyBlock + L::kCameraZoom, static_cast<float>(decoyPose.zoom));
}

void ModuleImage::State::relayout() {
    restoreReadable();
    layoutHeaders();
    const uint64_t camera = cameraObject();
    put64(base + L::kMapManagerGlobal, brk == Break::ManagerPointerNull ? 0 : manager);
    put64(base + L::kRegistryGlobal, brk == Break::RegistryPointerNull ? 0 : registry);
    put8(manager + L::kManagerActive, (mapOpen && brk != Break::ManagerInactive) ? 1 : 0);

    uint32_t count = image::kBucketCount;
    if (brk == Break::RegistryCountZero) {
        count = 0;
    } else if (brk == Break::RegistryCountTooLarge) {
        count = 65537;
    }
    put32(registry + L::kRegistryCount, count);
    put64(registry + L::kRegistryBuckets, brk == Break::BucketsMisaligned ? buckets + 2 : buckets);
    for (int b = 0; b < image::kBucketCount; ++b) {
        put64(buckets + 8 * b, 0);
    }
    // A few other objects in other buckets.
    for (int i = 0; i < 4; ++i) {
        const uint32_t key = 3 + 7 * i;
        put32(otherNodes[i] + L::kNodeKey, key);
        put64(otherNodes[i] + L::kNodeValue, manager);
        put64(otherNodes[i] + L::kNodeNext, 0);
        put64(buckets + 8 * (key % image::kBucketCount), otherNodes[i]);
    }
    // Key 35's bucket: other keys that share it stand before it.
    int before = 2;
    if (brk == Break::ChainTooLong) {
        before = 32;
    } else if (brk == Break::ChainAtLimit) {
        before = 31;
    }
    for (int i = 0; i <= before; ++i) {
        const uint64_t node = chain[i];
        const bool last = i == before;
        uint32_t key = last ? L::kCameraKey : L::kCameraKey + image::kBucketCount * (i + 1);
        if (last && brk == Break::WrongKey) {
            key = L::kCameraKey + 1;
        }
        put32(node + L::kNodeKey, key);
        put64(node + L::kNodeNext, last ? 0 : chain[i + 1]);
        put64(node + L::kNodeValue, last ? 0 : manager);
    }
    put64(buckets + 8 * (L::kCameraKey % image::kBucketCount), chain[0]);

    const bool twoCameras = brk == Break::FirstCameraBit400 || brk == Break::FirstCameraWidth99;
    uint64_t listValue = (twoCameras ? decoyBlock : camera) + L::kCameraListNode;
    if (brk == Break::ListValueMisaligned) {
        listValue += 2;
    }
    put64(chain[before] + L::kNodeValue, listValue);

    layoutCamera(camera, viewport, 0, brk == Break::CameraStateBit400 ? 0x401 : 0x001);
    layoutCamera(decoyBlock, decoyViewport, twoCameras ? camera + L::kCameraListNode : 0,
                 brk == Break::FirstCameraBit400 ? 0x403 : 0x003);
    layoutDecoy();
    if (brk == Break::FirstCameraWidth99) {
        putFloat(decoyViewport + L::kViewportWidth, 99.0f);
    }

    cameraWritable = viewportWritable = managerWritable = true;
    writeStatic();
    if (lastPoseValid) {
        // The layout was just rewritten: store the whole block.
        tornWritesAllowed = false;
        writePose(lastPose, nullptr);
        tornWritesAllowed = true;
    }
    applyFault();
}

// Fields that change only with the switches.
void ModuleImage::State::writeStatic() {
    const uint64_t camera = cameraObject();
    int reportedW = reportedWidth > 0 ? reportedWidth : width;
    const int reportedH = reportedHeight > 0 ? reportedHeight : height;
    if (brk == Break::ViewportWidth99) {
        reportedW = 99;
    } else if (brk == Break::ViewportWidth16385) {
        reportedW = 16385;
    }
    putFloat(viewport + L::kViewportWidth, static_cast<float>(reportedW));
    putFloat(viewport + L::kViewportHeight, static_cast<float>(reportedH));
    if (cameraWritable) {
        put8(camera + L::kCameraDimmed, dimmed ? 1 : 0);
    }
}

void ModuleImage::State::applyFault() {
    switch (fault) {
        case Fault::None:
            break;
        case Fault::UnmappedCamera:
            makeUnreadable(cameraObject(), L::kCameraSize);
            cameraWritable = false;
            break;
        case Fault::UnmappedViewport:
            makeUnreadable(viewport + L::kMatrix[0], 1);
            viewportWritable = false;
            break;
        case Fault::UnmappedChainNode:
            makeUnreadable(chain[0], L::kNodeSize);
            break;
        case Fault::DanglingRegistry:
            put64(base + L::kRegistryGlobal, heap + image::kHeapUsable + 0x10000);
            break;
        case Fault::DanglingManager:
            put64(base + L::kMapManagerGlobal, heap + image::kHeapUsable + 0x20000);
            managerWritable = false;
            break;
    }
}

// --- the image ------------------------------------------------------------------------------

ModuleImage::ModuleImage() : state_(std::make_unique<State>()) {}

ModuleImage::~ModuleImage() {
    stopWriter();
}

bool ModuleImage::create(CameraPose pose) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.base != 0) {
        return true;
    }
    s.base = detail::reserveAddressSpace(L::kImageSize);
    s.heap = detail::reserveAddressSpace(image::kHeapSize);
    if (s.base == 0 || s.heap == 0) {
        return false;
    }
    s.committed.assign((L::kImageSize + image::kHeapSize) / detail::kPageSize, 0);
    s.manager = s.allocate(L::kManagerSize, 64);
    s.registry = s.allocate(0x40, 64);
    s.buckets = s.allocate(8 * image::kBucketCount, 64);
    for (uint64_t& node : s.otherNodes) {
        node = s.allocate(L::kNodeSize, 16);
    }
    // The first node of key 35's chain sits alone on its page so that it can be unmapped.
    s.chain[0] = s.allocate(L::kNodeSize, detail::kPageSize);
    s.allocate(1, detail::kPageSize);
    for (int i = 1; i < image::kChainNodes; ++i) {
        s.chain[i] = s.allocate(L::kNodeSize, 16);
    }
    s.cameraBlock = s.allocate(L::kCameraSize, detail::kPageSize);
    s.decoyBlock = s.allocate(L::kCameraSize, detail::kPageSize);
    s.misalignedBlock = s.allocate(L::kCameraSize + 16, detail::kPageSize) + 8;
    s.viewport =
        s.allocate(L::kViewportSize + kViewportPageOffset, detail::kPageSize) + kViewportPageOffset;
    s.decoyViewport =
        s.allocate(L::kViewportSize + kViewportPageOffset, detail::kPageSize) + kViewportPageOffset;
    s.lastPose = pose;
    s.lastPoseValid = true;
    s.relayout();
    return true;
}

bool ModuleImage::created() const {
    return state_->base != 0;
}

uint64_t ModuleImage::base() const {
    return state_->base;
}

uint32_t ModuleImage::gameBuild() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->reportedBuild;
}

void ModuleImage::setReportedBuild(uint32_t build) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->reportedBuild = build;
}

uint64_t ModuleImage::mapManager() const {
    return state_->manager;
}

uint64_t ModuleImage::registry() const {
    return state_->registry;
}

uint64_t ModuleImage::camera() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->cameraObject();
}

uint64_t ModuleImage::decoyCamera() const {
    return state_->decoyBlock;
}

uint64_t ModuleImage::viewportContext() const {
    return state_->viewport;
}

void ModuleImage::setBreak(Break brk) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->brk = brk;
    state_->relayout();
}

void ModuleImage::setFault(Fault fault) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->fault = fault;
    state_->relayout();
}

void ModuleImage::setMapOpen(bool open) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.mapOpen = open;
    if (s.managerWritable) {
        s.live8(s.manager + L::kManagerActive, (open && s.brk != Break::ManagerInactive) ? 1 : 0);
    }
}

void ModuleImage::setDimmed(bool dimmed) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.dimmed = dimmed;
    if (s.cameraWritable) {
        s.live8(s.cameraObject() + L::kCameraDimmed, dimmed ? 1 : 0);
    }
}

void ModuleImage::setCursor(float x, float y) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.cursorSet = true;
    s.cursorX = x;
    s.cursorY = y;
    if (s.managerWritable) {
        s.liveFloat(s.manager + L::kManagerCursorX, x);
        s.liveFloat(s.manager + L::kManagerCursorY, y);
    }
}

void ModuleImage::setResolution(int width, int height, int reportedWidth, int reportedHeight) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.width = width > 0 ? width : 1;
    s.height = height > 0 ? height : 1;
    s.reportedWidth = reportedWidth;
    s.reportedHeight = reportedHeight;
    s.relayout();
}

uint64_t ModuleImage::allocate(size_t size, size_t alignment) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->allocate(size, alignment);
}

void ModuleImage::store(uint64_t address, const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->storeRaw(address, data, size);
}

void ModuleImage::store64(uint64_t address, uint64_t value) {
    store(address, &value, 8);
}

void ModuleImage::store32(uint64_t address, uint32_t value) {
    store(address, &value, 4);
}

void ModuleImage::store8(uint64_t address, uint8_t value) {
    store(address, &value, 1);
}

void ModuleImage::setReadable(uint64_t address, size_t size, bool readable) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (readable) {
        s.ensureWritable(address, size);
    } else {
        s.makeUnreadable(address, size);
    }
}

uint64_t ModuleImage::unmappedAddress() const {
    return state_->heap + image::kHeapUsable + 0x30000;
}

}  // namespace kmap::standin
