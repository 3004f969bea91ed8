#include "module_image.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "address_space.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kmap::standin {

namespace {

using L = ImageLayout;

constexpr size_t kHeapSize = 64u << 20;
// The tail of the heap is never handed out: pointers into it are valid addresses that fault.
constexpr size_t kHeapUsable = kHeapSize - (1u << 20);
constexpr size_t kFrameLogSize = 256;
constexpr int kBucketCount = 64;
constexpr int kChainNodes = 40;
// Placing the viewport context 0x500 bytes into a page puts a page boundary between the
// viewport size and the matrices and another between the matrices and the active byte.
constexpr uint64_t kViewportPageOffset = 0x500;
constexpr uint8_t kFingerprint[8] = {0x56, 0x48, 0x83, 0xEC, 0x30, 0x48, 0x89, 0xCE};
constexpr uint64_t kVtableOffset = 0x1000;  // some read-only data of the image

uint64_t pageOf(uint64_t address) {
    return address & ~static_cast<uint64_t>(detail::kPageSize - 1);
}

void relaxedStore32(uint64_t address, uint32_t value) {
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address)))
        .store(value, std::memory_order_relaxed);
}

void relaxedStoreFloat(uint64_t address, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    relaxedStore32(address, bits);
}

uint32_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void relaxedStore8(uint64_t address, uint8_t value) {
    std::atomic_ref<uint8_t>(*reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)))
        .store(value, std::memory_order_relaxed);
}

// A pause of a few tens of nanoseconds between two pieces of a torn write: long enough that a
// reader copying at the same time sees a mix, far shorter than one guarded copy.
void spinBriefly() {
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
    _mm_pause();
    _mm_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

using Matrix = double[4][4];

void multiply(const Matrix a, const Matrix b, Matrix out) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a[r][k] * b[k][c];
            }
            out[r][c] = sum;
        }
    }
}

void identity(Matrix m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m[r][c] = r == c ? 1.0 : 0.0;
        }
    }
}

// The game's map camera: a perspective camera looking at the map centre from the south,
// tilted 10 degrees from straight down, with a 45 degree vertical field of view; the distance
// is chosen so that 4000 / zoom metres of map fill the height of the view.
struct CameraMatrices {
    Matrix m[4];
};

CameraMatrices cameraMatrices(const CameraPose& pose, int width, int height) {
    constexpr double kPi = 3.14159265358979323846;
    const double tilt = 10.0 * kPi / 180.0;
    const double halfFov = 22.5 * kPi / 180.0;
    const double zoom = pose.zoom > 0 ? pose.zoom : 1.0;
    const double distance = (4000.0 / zoom) / (2.0 * std::tan(halfFov));
    const double s = std::sin(tilt);
    const double c = std::cos(tilt);
    const double eye[3] = {pose.centerX, pose.centerY - distance * s, pose.z + distance * c};
    CameraMatrices out{};
    // M1: move the eye to the origin.
    identity(out.m[0]);
    out.m[0][3][0] = -eye[0];
    out.m[0][3][1] = -eye[1];
    out.m[0][3][2] = -eye[2];
    // M2: rotate into camera axes (right = +x, up = (0, c, s), back = (0, -s, c)).
    identity(out.m[1]);
    out.m[1][1][1] = c;
    out.m[1][1][2] = -s;
    out.m[1][2][1] = s;
    out.m[1][2][2] = c;
    // M3: perspective, depth 0..1, w = distance in front of the eye.
    const double nearPlane = distance * 0.05;
    const double farPlane = distance * 4.0;
    const double aspect = static_cast<double>(width) / static_cast<double>(height);
    const double ys = 1.0 / std::tan(halfFov);
    for (auto& row : out.m[2]) {
        for (double& v : row) {
            v = 0;
        }
    }
    out.m[2][0][0] = ys / aspect;
    out.m[2][1][1] = ys;
    out.m[2][2][2] = farPlane / (nearPlane - farPlane);
    out.m[2][2][3] = -1.0;
    out.m[2][3][2] = nearPlane * farPlane / (nearPlane - farPlane);
    // M4: clip space to viewport pixels, y down.
    identity(out.m[3]);
    out.m[3][0][0] = width / 2.0;
    out.m[3][1][1] = -height / 2.0;
    out.m[3][3][0] = width / 2.0;
    out.m[3][3][1] = height / 2.0;
    return out;
}

}  // namespace

CameraMotion steadyPan(CameraPose start, double startTime, double vx, double vy) {
    return [=](double time) {
        CameraPose pose = start;
        pose.centerX += vx * (time - startTime);
        pose.centerY += vy * (time - startTime);
        return pose;
    };
}

CameraMotion varyingPan(CameraPose start, double startTime, double vx, double vy, double swing,
                        double periodSeconds) {
    return [=](double time) {
        constexpr double kTwoPi = 6.28318530717958647692;
        const double t = time - startTime;
        // Integral of v * (1 + swing * sin(2 pi t / T)).
        const double travel =
            t + swing * periodSeconds / kTwoPi * (1.0 - std::cos(kTwoPi * t / periodSeconds));
        CameraPose pose = start;
        pose.centerX += vx * travel;
        pose.centerY += vy * travel;
        return pose;
    };
}

struct ModuleImage::State {
    mutable std::mutex mutex;
    uint64_t base = 0;
    uint64_t heap = 0;
    uint64_t heapUsed = 0;
    std::vector<uint8_t> committed;  // per page of image then heap: 1 when readable/writable
    std::vector<std::pair<uint64_t, size_t>> unreadable;
    uint32_t reportedBuild = L::kGameBuild;

    // objects
    uint64_t manager = 0, registry = 0, buckets = 0;
    uint64_t chain[kChainNodes] = {};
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

    WrittenFrame log[kFrameLogSize];
    size_t logCount = 0;  // frames written in all; the newest is log[(logCount - 1) % size]

    std::thread writer;
    std::mutex writerMutex;
    std::condition_variable writerWake;
    bool writerStop = false;

    ~State() {
        if (base != 0) {
            detail::releaseAddressSpace(base, L::kImageSize);
        }
        if (heap != 0) {
            detail::releaseAddressSpace(heap, kHeapSize);
        }
    }

    bool inImage(uint64_t a) const { return a >= base && a < base + L::kImageSize; }
    bool inHeap(uint64_t a) const { return a >= heap && a < heap + kHeapSize; }

    size_t pageIndex(uint64_t page) const {
        if (inImage(page)) {
            return static_cast<size_t>((page - base) / detail::kPageSize);
        }
        return static_cast<size_t>(L::kImageSize / detail::kPageSize +
                                   (page - heap) / detail::kPageSize);
    }

    void ensureWritable(uint64_t address, size_t size) {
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

    void storeRaw(uint64_t address, const void* data, size_t size) {
        if (!(inImage(address) && inImage(address + size - 1)) &&
            !(inHeap(address) && inHeap(address + size - 1))) {
            return;
        }
        ensureWritable(address, size);
        std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), data, size);
    }
    void put64(uint64_t address, uint64_t v) { storeRaw(address, &v, 8); }
    void put32(uint64_t address, uint32_t v) { storeRaw(address, &v, 4); }
    void put16(uint64_t address, uint16_t v) { storeRaw(address, &v, 2); }
    void put8(uint64_t address, uint8_t v) { storeRaw(address, &v, 1); }
    void putFloat(uint64_t address, float v) { storeRaw(address, &v, 4); }

    // Per-frame stores: relaxed atomics, so that only the reader's guarded copy is unordered.
    void liveFloat(uint64_t address, float v) {
        ensureWritable(address, 4);
        relaxedStoreFloat(address, v);
    }
    void live8(uint64_t address, uint8_t v) {
        ensureWritable(address, 1);
        relaxedStore8(address, v);
    }

    void makeUnreadable(uint64_t address, size_t size) {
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

    void restoreReadable() {
        for (const auto& [page, size] : unreadable) {
            ensureWritable(page, size);
        }
        unreadable.clear();
    }

    uint64_t allocate(size_t size, size_t alignment) {
        const uint64_t start =
            (heap + heapUsed + alignment - 1) & ~static_cast<uint64_t>(alignment - 1);
        if (start + size > heap + kHeapUsable) {
            return 0;
        }
        heapUsed = start + size - heap;
        return start;
    }

    uint64_t cameraObject() const {
        return brk == Break::CameraMisaligned ? misalignedBlock : cameraBlock;
    }

    void layoutHeaders() {
        put16(base, brk == Break::BadMzHeader ? 0x584D : 0x5A4D);
        put32(base + 0x3C, static_cast<uint32_t>(L::kPeHeaderOffset));
        const uint64_t pe = base + L::kPeHeaderOffset;
        put32(pe, brk == Break::BadPeSignature ? 0x5850 : 0x4550);
        put16(pe + 4, 0x8664);    // machine: x64
        put16(pe + 6, 1);         // sections
        put16(pe + 0x14, 0xF0);   // size of the optional header
        put16(pe + 0x16, 0x22);   // executable, large-address aware
        put16(pe + 0x18, 0x20B);  // PE32+
        put32(pe + 0x50,
              brk == Break::SmallImage ? 0x7F00000 : static_cast<uint32_t>(L::kImageSize));
        uint8_t code[8];
        std::memcpy(code, kFingerprint, 8);
        if (brk == Break::WrongFingerprint) {
            code[7] = 0xCF;
        }
        storeRaw(base + L::kFingerprintOffset, code, 8);
        put64(base + kVtableOffset, base + 0x2000);
    }

    void layoutCamera(uint64_t camera, uint64_t viewportContext, uint64_t next, uint32_t state) {
        put64(camera, brk == Break::CameraFirstWordNull && camera == cameraObject()
                          ? 0
                          : base + kVtableOffset);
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

    void layoutDecoy() {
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

    void relayout() {
        restoreReadable();
        layoutHeaders();
        const uint64_t camera = cameraObject();
        put64(base + L::kMapManagerGlobal, brk == Break::ManagerPointerNull ? 0 : manager);
        put64(base + L::kRegistryGlobal, brk == Break::RegistryPointerNull ? 0 : registry);
        put8(manager + L::kManagerActive, (mapOpen && brk != Break::ManagerInactive) ? 1 : 0);

        uint32_t count = kBucketCount;
        if (brk == Break::RegistryCountZero) {
            count = 0;
        } else if (brk == Break::RegistryCountTooLarge) {
            count = 65537;
        }
        put32(registry + L::kRegistryCount, count);
        put64(registry + L::kRegistryBuckets,
              brk == Break::BucketsMisaligned ? buckets + 2 : buckets);
        for (int b = 0; b < kBucketCount; ++b) {
            put64(buckets + 8 * b, 0);
        }
        // A few other objects in other buckets.
        for (int i = 0; i < 4; ++i) {
            const uint32_t key = 3 + 7 * i;
            put32(otherNodes[i] + L::kNodeKey, key);
            put64(otherNodes[i] + L::kNodeValue, manager);
            put64(otherNodes[i] + L::kNodeNext, 0);
            put64(buckets + 8 * (key % kBucketCount), otherNodes[i]);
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
            uint32_t key = last ? L::kCameraKey : L::kCameraKey + kBucketCount * (i + 1);
            if (last && brk == Break::WrongKey) {
                key = L::kCameraKey + 1;
            }
            put32(node + L::kNodeKey, key);
            put64(node + L::kNodeNext, last ? 0 : chain[i + 1]);
            put64(node + L::kNodeValue, last ? 0 : manager);
        }
        put64(buckets + 8 * (L::kCameraKey % kBucketCount), chain[0]);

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
    void writeStatic() {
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

    void applyFault() {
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
                put64(base + L::kRegistryGlobal, heap + kHeapUsable + 0x10000);
                break;
            case Fault::DanglingManager:
                put64(base + L::kMapManagerGlobal, heap + kHeapUsable + 0x20000);
                managerWritable = false;
                break;
        }
    }

    bool lastPoseValid = false;
    CameraPose lastPose;

    WrittenFrame frameFor(const CameraPose& pose) const {
        WrittenFrame frame;
        frame.pose = pose;
        frame.projectionWidth = width;
        frame.projectionHeight = height;
        const CameraMatrices m = cameraMatrices(pose, width, height);
        for (int i = 0; i < 4; ++i) {
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    frame.matrices[i][r * 4 + c] = static_cast<float>(m.m[i][r][c]);
                }
            }
        }
        frame.centerAndZ[0] = static_cast<float>(pose.centerX);
        frame.centerAndZ[1] = static_cast<float>(pose.centerY);
        frame.centerAndZ[2] = static_cast<float>(pose.z);
        return frame;
    }

    // Stores the frame's centre, z and matrices (in pieces when tearing), then zoom and cursor.
    // The 67 floats of the tear-free block as last stored.
    float stored[67] = {};
    bool storedValid = false;
    bool tornWritesAllowed = true;

    void writePose(const CameraPose& pose, WrittenFrame* record) {
        WrittenFrame frame = frameFor(pose);
        const uint64_t camera = cameraObject();
        uint64_t addresses[67];
        float values[67];
        for (int i = 0; i < 4; ++i) {
            for (int k = 0; k < 16; ++k) {
                addresses[i * 16 + k] = viewport + L::kMatrix[i] + 4 * k;
                values[i * 16 + k] = frame.matrices[i][k];
            }
        }
        for (int k = 0; k < 3; ++k) {
            addresses[64 + k] = camera + L::kCameraCenterX + 4 * k;
            values[64 + k] = frame.centerAndZ[k];
        }
        auto writable = [&](int index) { return index < 64 ? viewportWritable : cameraWritable; };
        for (int k = 0; k < 67; ++k) {
            if (writable(k)) {
                ensureWritable(addresses[k], 4);
            }
        }
        if (tear == TearMode::Pieces && tornWritesAllowed && storedValid) {
            // Only changed pieces are stored, as a game copying a matrix over an equal one
            // changes nothing: the torn states are the ones between two pieces that change.
            // What changed is decided first, so that the stores of one frame follow each other
            // closely and a torn state stands only for the spin between two pieces.
            bool changed[WrittenFrame::kPieces] = {};
            for (int k = 0; k < 67; ++k) {
                changed[k / 4] = changed[k / 4] || bitsOf(values[k]) != bitsOf(stored[k]);
            }
            for (int piece = WrittenFrame::kPieces - 1; piece >= 0; --piece) {
                if (!changed[piece]) {
                    continue;
                }
                frame.pieceStart[piece] = nowSeconds();
                for (int k = piece * 4; k < std::min(piece * 4 + 4, 67); ++k) {
                    if (writable(k)) {
                        relaxedStoreFloat(addresses[k], values[k]);
                    }
                }
                frame.pieceEnd[piece] = nowSeconds();
                spinBriefly();
            }
        } else {
            for (int k = 0; k < 67; ++k) {
                if (writable(k)) {
                    relaxedStoreFloat(addresses[k], values[k]);
                }
            }
        }
        std::memcpy(stored, values, sizeof stored);
        storedValid = true;
        if (cameraWritable) {
            liveFloat(camera + L::kCameraZoom, static_cast<float>(pose.zoom));
        }
        if (managerWritable) {
            liveFloat(manager + L::kManagerCursorX,
                      cursorSet ? cursorX : static_cast<float>(pose.centerX));
            liveFloat(manager + L::kManagerCursorY,
                      cursorSet ? cursorY : static_cast<float>(pose.centerY));
        }
        lastPose = pose;
        lastPoseValid = true;
        if (record != nullptr) {
            *record = frame;
        }
    }
};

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
    s.heap = detail::reserveAddressSpace(kHeapSize);
    if (s.base == 0 || s.heap == 0) {
        return false;
    }
    s.committed.assign((L::kImageSize + kHeapSize) / detail::kPageSize, 0);
    s.manager = s.allocate(L::kManagerSize, 64);
    s.registry = s.allocate(0x40, 64);
    s.buckets = s.allocate(8 * kBucketCount, 64);
    for (uint64_t& node : s.otherNodes) {
        node = s.allocate(L::kNodeSize, 16);
    }
    // The first node of key 35's chain sits alone on its page so that it can be unmapped.
    s.chain[0] = s.allocate(L::kNodeSize, detail::kPageSize);
    s.allocate(1, detail::kPageSize);
    for (int i = 1; i < kChainNodes; ++i) {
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

void ModuleImage::setMotion(CameraMotion motion) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->motion = std::move(motion);
}

void ModuleImage::setPose(CameraPose pose) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->motion = [pose](double) { return pose; };
}

void ModuleImage::setTearMode(TearMode mode) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->tear = mode;
}

WrittenFrame ModuleImage::writeFrame(double time) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    const CameraPose pose = s.motion ? s.motion(time) : s.lastPose;
    WrittenFrame frame;
    s.writeStatic();
    s.writePose(pose, &frame);
    frame.time = time;
    s.log[s.logCount % kFrameLogSize] = frame;
    ++s.logCount;
    return frame;
}

WrittenFrame ModuleImage::frameFor(CameraPose pose) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->frameFor(pose);
}

void ModuleImage::startWriter(double periodSeconds) {
    State& s = *state_;
    stopWriter();
    {
        std::lock_guard<std::mutex> lock(s.writerMutex);
        s.writerStop = false;
    }
    s.writer = std::thread([this, periodSeconds] {
        State& st = *state_;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(periodSeconds));
        auto next = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(st.writerMutex);
        while (!st.writerStop) {
            lock.unlock();
            bool open = false;
            {
                std::lock_guard<std::mutex> guard(st.mutex);
                open = st.mapOpen;
            }
            if (open) {
                writeFrame(nowSeconds());
            }
            next += period;
            lock.lock();
            st.writerWake.wait_until(lock, next, [&] { return st.writerStop; });
        }
    });
}

void ModuleImage::stopWriter() {
    State& s = *state_;
    if (!s.writer.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s.writerMutex);
        s.writerStop = true;
    }
    s.writerWake.notify_all();
    s.writer.join();
}

void ModuleImage::setPresentationLag(double seconds) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->lag = seconds;
}

double ModuleImage::presentationLag() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lag;
}

bool ModuleImage::project(const WrittenFrame& frame, double x, double y, double z,
                          PaintedPoint& out) {
    const CameraMatrices m =
        cameraMatrices(frame.pose, frame.projectionWidth, frame.projectionHeight);
    Matrix a, b, product;
    multiply(m.m[0], m.m[1], a);
    multiply(a, m.m[2], b);
    multiply(b, m.m[3], product);
    const double p[4] = {x, y, z, 1.0};
    double q[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            q[c] += p[r] * product[r][c];
        }
    }
    if (!(q[3] > 1e-6)) {
        return false;
    }
    out.x = q[0] / q[3];
    out.y = q[1] / q[3];
    return true;
}

bool ModuleImage::paintedPosition(double x, double y, double time, PaintedPoint& out) const {
    const State& s = *state_;
    WrittenFrame shown;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const size_t available = std::min(s.logCount, kFrameLogSize);
        bool found = false;
        for (size_t i = 0; i < available && !found; ++i) {
            const WrittenFrame& frame = s.log[(s.logCount - 1 - i) % kFrameLogSize];
            if (frame.time + s.lag <= time) {
                shown = frame;
                found = true;
            }
        }
        if (!found) {
            return false;
        }
    }
    return project(shown, x, y, shown.pose.z, out);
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
    return state_->heap + kHeapUsable + 0x30000;
}

}  // namespace kmap::standin
