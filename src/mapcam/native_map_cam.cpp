#include "mapcam/native_map_cam.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#endif

#include "core/log.h"
#include "platform/guarded_memory.h"

namespace kmap {

namespace {

// Where the game keeps its map camera (one game build).
constexpr uint64_t kFingerprintOffset = 0x22DA8C0;
constexpr uint8_t kFingerprint[8] = {0x56, 0x48, 0x83, 0xEC, 0x30, 0x48, 0x89, 0xCE};
constexpr uint64_t kMapManagerGlobal = 0x74FC260;
constexpr uint64_t kRegistryGlobal = 0x7F00518;
constexpr uint64_t kMinimumImageSize = 0x7F00520;  // end of the highest global read

constexpr uint64_t kManagerActive = 0x40D;
constexpr uint64_t kManagerCursorX = 0x430;
constexpr uint64_t kManagerCursorY = 0x434;

constexpr uint64_t kRegistryBuckets = 0x20;
constexpr uint64_t kRegistryCount = 0x28;
constexpr uint32_t kMaxBuckets = 65536;
constexpr uint32_t kCameraKey = 35;
constexpr int kMaxRegistryNodes = 32;
constexpr uint64_t kNodeKey = 0x0;
constexpr uint64_t kNodeValue = 0x8;
constexpr uint64_t kNodeNext = 0x28;

constexpr int kMaxCameraNodes = 16;
constexpr uint64_t kCameraFromNode = 0x2B0;
constexpr uint64_t kListNodeNext = 0x10;
constexpr uint64_t kCameraStateBits = 0x148;
constexpr uint32_t kCameraHiddenBit = 0x400;
constexpr uint64_t kCameraFlagA = 0x153;
constexpr uint64_t kCameraFlagB = 0x155;
constexpr uint64_t kCameraViewport = 0x1C0;
constexpr uint64_t kCameraExtra = 0x238;
constexpr uint64_t kCameraCenter = 0x300;  // centre x, centre y, then z at +0x308
constexpr uint64_t kCameraZoom = 0x314;
constexpr uint64_t kCameraDimmed = 0x3CC;
constexpr uint64_t kCameraFlag = 0x450;

constexpr uint64_t kViewportWidth = 0x19A44;  // height follows at +0x19A48
constexpr uint64_t kViewportActive = 0x1ABF4;
constexpr uint64_t kFirstMatrices = 0x1A4E0;  // three matrices back to back
constexpr uint64_t kLastMatrix = 0x1A6E0;
constexpr float kMinViewport = 100.0f;
constexpr float kMaxViewport = 16384.0f;

constexpr int kMaxTearAttempts = 8;
constexpr size_t kMatrixBlockBytes = kLastMatrix + 64 - kFirstMatrices;
constexpr size_t kLastMatrixInBlock = kLastMatrix - kFirstMatrices;
constexpr size_t kCameraBlockBytes = kCameraFlag + 4 - kCameraExtra;

void pauseHint() {
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
    _mm_pause();
#endif
}

template <typename T>
T loadAt(const uint8_t* bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

bool viewportSizeInRange(float size) {
    return size >= kMinViewport && size <= kMaxViewport;
}

bool finite(float value) {
    return std::isfinite(value);
}

void multiply(const float a[4][4], const float b[4][4], float out[4][4]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[r][k] * b[k][c];
            }
            out[r][c] = sum;
        }
    }
}

void toMatrix(const float flat[16], float out[4][4]) {
    std::memcpy(out, flat, 16 * sizeof(float));
}

}  // namespace

bool isValidGameAddress(uint64_t address) {
    return address >= 0x10000 && address <= 0x7FFFFFFFFFFFull && (address & 3) == 0;
}

void NativeMapCam::init(uint64_t base, uint32_t gameBuild) {
    gameBase = base;
    imageSize = 0;
    verified = false;
    openLogged = false;
    mapCameraAddress = 0;
    mapManagerAddress = 0;
    history.clear();
    readableSpans.clear();
    viewWasOpen = false;
    if (gameBase == 0) {
        logMessage("NativeMapCam: getGameBase() returned null");
        return;
    }
    if (gameBuild != 0 && gameBuild != kExpectedBuild) {
        logMessage("NativeMapCam: unexpected build %u (expected %u); probing prologue anyway",
                   gameBuild, kExpectedBuild);
    }
    verified = verifyImage(gameBase, imageSize);
    // The size is printed with %llX: the same text as %zX, and MinGW's format check knows it.
    logMessage(
        "NativeMapCam: base=0x%llX size=0x%llX verified=%d (read-only, tear-free, "
        "latency-synced)",
        static_cast<unsigned long long>(gameBase), static_cast<unsigned long long>(imageSize),
        verified ? 1 : 0);
}

bool NativeMapCam::verifyImage(uint64_t base, uint64_t& size) const {
    uint16_t dosMagic = 0;
    if (!guardedCopy(base, &dosMagic, sizeof dosMagic) || dosMagic != 0x5A4D) {
        return false;
    }
    uint32_t headerOffset = 0;
    if (!guardedCopy(base + 0x3C, &headerOffset, sizeof headerOffset)) {
        return false;
    }
    uint32_t signature = 0;
    if (!guardedCopy(base + headerOffset, &signature, sizeof signature) || signature != 0x4550) {
        return false;
    }
    uint32_t sizeOfImage = 0;
    if (!guardedCopy(base + headerOffset + 0x50, &sizeOfImage, sizeof sizeOfImage)) {
        return false;
    }
    size = sizeOfImage;
    if (sizeOfImage < kMinimumImageSize) {
        return false;
    }
    uint8_t code[8] = {};
    if (!guardedCopy(base + kFingerprintOffset, code, sizeof code)) {
        return false;
    }
    return std::memcmp(code, kFingerprint, sizeof code) == 0;
}

// readCamera runs in four steps. Each step either fails (a guarded read faulted: the whole
// read returns false), stops (the game offers no camera right now: the read returns true with
// what it filled so far) or hands its result to the next step.
namespace {

enum class ReadStep { Failed, Stopped, Next };

bool copyGuarded(uint64_t source, void* destination, size_t size, platform::ReadableSpans* known) {
    return platform::guardedMemoryCopy(source, destination, size, known);
}

// What the map manager and the object registry say: the active byte and cursor go into the
// snapshot; the registry's bucket array and count are handed on.
struct RegistryView {
    uint64_t buckets = 0;
    uint32_t count = 0;
};

ReadStep readManager(uint64_t base, CameraSnapshot& s, RegistryView& out,
                     platform::ReadableSpans* known) {
    // Both globals in one go: they lie in the module image, which is always mapped.
    uint64_t manager = 0;
    uint64_t registry = 0;
    const platform::MemoryRange globals[] = {
        {base + kMapManagerGlobal, &manager, 8},
        {base + kRegistryGlobal, &registry, 8},
    };
    if (!platform::guardedMemoryGather(globals, 2, known)) {
        return ReadStep::Failed;
    }
    s.mapManager = manager;
    if (!isValidGameAddress(manager)) {
        return ReadStep::Failed;
    }

    // The active byte and the cursor lie within the manager object, and the registry's bucket
    // array and count within the registry: both in one call. Should that call fail, the two
    // are read one after the other, so that an unreadable registry still gives the manager's
    // state.
    uint8_t managerBytes[kManagerCursorY + 4 - kManagerActive];
    uint8_t registryBytes[kRegistryCount + 4 - kRegistryBuckets];
    bool registryRead = false;
    if (isValidGameAddress(registry)) {
        const platform::MemoryRange both[] = {
            {manager + kManagerActive, managerBytes, sizeof managerBytes},
            {registry + kRegistryBuckets, registryBytes, sizeof registryBytes},
        };
        registryRead = platform::guardedMemoryGather(both, 2, known);
    }
    if (!registryRead &&
        !copyGuarded(manager + kManagerActive, managerBytes, sizeof managerBytes, known)) {
        return ReadStep::Failed;
    }
    s.managerActive = managerBytes[0] == 1;
    if (!s.managerActive) {
        return ReadStep::Stopped;
    }
    s.cursorX = loadAt<float>(managerBytes, kManagerCursorX - kManagerActive);
    s.cursorY = loadAt<float>(managerBytes, kManagerCursorY - kManagerActive);

    if (!isValidGameAddress(registry)) {
        return ReadStep::Stopped;
    }
    if (!registryRead &&
        !copyGuarded(registry + kRegistryBuckets, registryBytes, sizeof registryBytes, known)) {
        return ReadStep::Failed;
    }
    out.buckets = loadAt<uint64_t>(registryBytes, 0);
    out.count = loadAt<uint32_t>(registryBytes, kRegistryCount - kRegistryBuckets);
    if (out.count == 0 || out.count > kMaxBuckets || !isValidGameAddress(out.buckets)) {
        return ReadStep::Stopped;
    }
    return ReadStep::Next;
}

// The registry's hash chain for the camera list's key, at most 32 nodes: the list's head.
ReadStep findCameraList(const RegistryView& registry, uint64_t& listHead,
                        platform::ReadableSpans* known) {
    uint64_t node = 0;
    if (!copyGuarded(registry.buckets + 8ull * (kCameraKey % registry.count), &node, sizeof node,
                     known)) {
        return ReadStep::Failed;
    }
    for (int visited = 0; visited < kMaxRegistryNodes; ++visited) {
        if (!isValidGameAddress(node)) {
            break;
        }
        uint8_t nodeBytes[kNodeNext + 8];
        if (!copyGuarded(node, nodeBytes, sizeof nodeBytes, known)) {
            return ReadStep::Failed;
        }
        if (loadAt<uint32_t>(nodeBytes, kNodeKey) == kCameraKey) {
            listHead = loadAt<uint64_t>(nodeBytes, kNodeValue);
            if (listHead < 0x10000 || listHead >= 0x800000000000ull || (listHead & 3) != 0) {
                return ReadStep::Stopped;
            }
            return ReadStep::Next;
        }
        node = loadAt<uint64_t>(nodeBytes, kNodeNext);
    }
    return ReadStep::Stopped;
}

struct PickedCamera {
    uint64_t camera = 0;
    uint64_t viewport = 0;
    float viewportWidth = 0;
    float viewportHeight = 0;
};

// The camera list, at most 16 nodes; the first camera that passes every check is used.
ReadStep pickCamera(uint64_t listHead, PickedCamera& picked, platform::ReadableSpans* known) {
    uint64_t node = listHead;
    for (int visited = 0; visited < kMaxCameraNodes; ++visited) {
        if (!isValidGameAddress(node)) {
            break;
        }
        const uint64_t candidate = node - kCameraFromNode;
        uint64_t next = 0;
        if (!isValidGameAddress(candidate) || (candidate & 15) != 0) {
            if (!copyGuarded(node + kListNodeNext, &next, sizeof next, known)) {
                return ReadStep::Failed;
            }
            node = next;
            continue;
        }
        // The camera object from its first word to its list node's next pointer, in one copy.
        uint8_t head[kCameraFromNode + kListNodeNext + 8];
        if (!copyGuarded(candidate, head, sizeof head, known)) {
            return ReadStep::Failed;
        }
        const uint64_t firstWord = loadAt<uint64_t>(head, 0);
        const uint32_t state = loadAt<uint32_t>(head, kCameraStateBits);
        const uint8_t flagA = head[kCameraFlagA];
        const uint8_t flagB = head[kCameraFlagB];
        const uint64_t context = loadAt<uint64_t>(head, kCameraViewport);
        next = loadAt<uint64_t>(head, kCameraFromNode + kListNodeNext);
        if (isValidGameAddress(firstWord) && (state & kCameraHiddenBit) == 0 && flagA == 1 &&
            flagB == 1 && isValidGameAddress(context)) {
            uint8_t active = 0;
            float size[2] = {0, 0};
            const platform::MemoryRange viewportRanges[] = {
                {context + kViewportActive, &active, 1},
                {context + kViewportWidth, size, sizeof size},
            };
            if (!platform::guardedMemoryGather(viewportRanges, 2, known)) {
                return ReadStep::Failed;
            }
            if (active == 1 && viewportSizeInRange(size[0]) && viewportSizeInRange(size[1])) {
                picked = {candidate, context, size[0], size[1]};
                return ReadStep::Next;
            }
        }
        node = next;
    }
    return ReadStep::Stopped;
}

// Tear-free read: two copies with a full fence between them must agree byte for byte on the
// four matrices and centre x, y and z. Each copy takes the matrices as one block of the
// viewport context (the three adjacent ones, the gap, the fourth); the second copy takes the
// camera from extra to flag, which holds centre, z, zoom and dimmed as well. Zoom, extra,
// dimmed and flag are not compared.
ReadStep copyTearFree(const PickedCamera& picked, CameraSnapshot& s,
                      platform::ReadableSpans* known) {
    uint8_t firstMatrices[kMatrixBlockBytes];
    uint8_t firstCenter[12];
    uint8_t secondMatrices[kMatrixBlockBytes];
    uint8_t secondCamera[kCameraBlockBytes];
    const platform::MemoryRange firstRanges[] = {
        {picked.viewport + kFirstMatrices, firstMatrices, sizeof firstMatrices},
        {picked.camera + kCameraCenter, firstCenter, sizeof firstCenter},
    };
    const platform::MemoryRange secondRanges[] = {
        {picked.viewport + kFirstMatrices, secondMatrices, sizeof secondMatrices},
        {picked.camera + kCameraExtra, secondCamera, sizeof secondCamera},
    };
    const uint8_t* secondCenter = secondCamera + (kCameraCenter - kCameraExtra);
    bool agreed = false;
    for (int attempt = 0; attempt < kMaxTearAttempts; ++attempt) {
        if (!platform::guardedMemoryGather(firstRanges, 2, known)) {
            return ReadStep::Failed;
        }
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!platform::guardedMemoryGather(secondRanges, 2, known)) {
            return ReadStep::Failed;
        }
        if (std::memcmp(firstMatrices, secondMatrices, 3 * 64) == 0 &&
            std::memcmp(firstMatrices + kLastMatrixInBlock, secondMatrices + kLastMatrixInBlock,
                        64) == 0 &&
            std::memcmp(firstCenter, secondCenter, sizeof firstCenter) == 0) {
            agreed = true;
            break;
        }
        pauseHint();
    }
    if (!agreed) {
        return ReadStep::Stopped;
    }

    s.cameraFound = true;
    s.mapCamera = picked.camera;
    s.viewportContext = picked.viewport;
    s.viewportWidth = picked.viewportWidth;
    s.viewportHeight = picked.viewportHeight;
    s.centerX = loadAt<float>(secondCenter, 0);
    s.centerY = loadAt<float>(secondCenter, 4);
    s.z = loadAt<float>(secondCenter, 8);
    s.zoom = loadAt<float>(secondCamera, kCameraZoom - kCameraExtra);
    s.extra = loadAt<float>(secondCamera, 0);
    s.dimmed = secondCamera[kCameraDimmed - kCameraExtra] != 0;
    s.flag = loadAt<uint32_t>(secondCamera, kCameraFlag - kCameraExtra) != 0;
    std::memcpy(s.matrices, secondMatrices, 3 * 64);
    std::memcpy(s.matrices[3], secondMatrices + kLastMatrixInBlock, 64);
    return ReadStep::Next;
}

}  // namespace

bool NativeMapCam::readCamera(uint64_t base, CameraSnapshot& s) const {
    s = CameraSnapshot{};
    RegistryView registry;
    uint64_t listHead = 0;
    PickedCamera picked;
    ReadStep step = readManager(base, s, registry, &readableSpans);
    if (step == ReadStep::Next) {
        step = findCameraList(registry, listHead, &readableSpans);
    }
    if (step == ReadStep::Next) {
        step = pickCamera(listHead, picked, &readableSpans);
    }
    if (step == ReadStep::Next) {
        step = copyTearFree(picked, s, &readableSpans);
    }
    return step != ReadStep::Failed;
}

bool NativeMapCam::snapshotRegions(void* cameraBuffer, void* managerBuffer, size_t size) const {
    if (!isValidGameAddress(mapCameraAddress) || !isValidGameAddress(mapManagerAddress)) {
        return false;
    }
    const bool cameraCopied = guardedCopy(mapCameraAddress, cameraBuffer, size);
    const bool managerCopied = guardedCopy(mapManagerAddress, managerBuffer, size);
    return cameraCopied && managerCopied;
}

bool NativeMapCam::guardedCopy(uint64_t source, void* destination, size_t size) const {
    return platform::guardedMemoryCopy(source, destination, size);
}

bool NativeMapCam::buildView(MapView& view) {
    view = MapView{};
    view.valid = verified;
    if (!verified || gameBase == 0) {
        return false;
    }
    CameraSnapshot s;
    const bool read = readCamera(gameBase, s);
    const bool wasOpen = std::exchange(viewWasOpen, read && s.cameraFound);
    if (wasOpen && !viewWasOpen) {
        readableSpans.clear();
    }
    view.managerActive = s.managerActive;
    mapManagerAddress = s.managerActive ? s.mapManager : 0;
    mapCameraAddress = s.cameraFound ? s.mapCamera : 0;
    if (!read) {
        return false;
    }
    if (!s.cameraFound) {
        return true;
    }
    view.viewportWidth = s.viewportWidth;
    view.viewportHeight = s.viewportHeight;
    view.z = finite(s.z) ? s.z : 0.0f;
    view.centerX = finite(s.centerX) ? s.centerX : 0.0f;
    view.centerY = finite(s.centerY) ? s.centerY : 0.0f;
    view.cursorX = finite(s.cursorX) ? s.cursorX : view.centerX;
    view.cursorY = finite(s.cursorY) ? s.cursorY : view.centerY;
    view.zoom = finite(s.zoom) && s.zoom > 0.0f ? s.zoom : 1.0f;
    view.dimmed = s.dimmed;

    float m[4][4][4];
    for (int i = 0; i < 4; ++i) {
        toMatrix(s.matrices[i], m[i]);
    }
    float ab[4][4];
    float abc[4][4];
    multiply(m[0], m[1], ab);
    multiply(ab, m[2], abc);
    multiply(abc, m[3], view.matrix);
    view.open = true;

    if (!openLogged) {
        openLogged = true;
        float u = 0;
        float v = 0;
        const bool projected = projectNormalized(view, view.centerX, view.centerY, view.z, u, v);
        logMessage(
            "NativeMapCam OPEN: mapMgr=0x%llX mapCam=0x%llX vpCtx=0x%llX vp=%.0fx%.0f "
            "center=(%.1f,%.1f,z=%.1f) zoom=%.3f projCenter=(%.3f,%.3f) ok=%d",
            static_cast<unsigned long long>(s.mapManager),
            static_cast<unsigned long long>(s.mapCamera),
            static_cast<unsigned long long>(s.viewportContext),
            static_cast<double>(view.viewportWidth), static_cast<double>(view.viewportHeight),
            static_cast<double>(view.centerX), static_cast<double>(view.centerY),
            static_cast<double>(view.z), static_cast<double>(view.zoom), static_cast<double>(u),
            static_cast<double>(v), projected ? 1 : 0);
    }
    return true;
}

}  // namespace kmap
