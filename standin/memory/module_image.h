#pragma once
// The stand-in game's module image: a block of address space laid out the way the map camera
// reader expects the game's module and heap to be (headers, build fingerprint, map manager,
// object registry with its hash table, camera list, camera objects and viewport contexts), and
// the camera writer that moves the map camera every game frame.
//
// Address space is reserved up front and pages are committed only when something is written
// into them, so the 127 MiB image costs a handful of pages.
//
// Threads: writeFrame, the writer thread and every setter may run on different threads; they
// serialise on one internal mutex. The memory itself is written with relaxed atomic stores so
// that a reader copying it concurrently (through a guarded copy) is the only unsynchronised
// party. paintedPosition and the frame log may be read from any thread.
//
// module_image.cpp lays the image out and applies the switches; camera_writer.cpp writes the
// camera's frames (torn or not) and keeps the frame log; camera_maths.h has the matrices.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "memory/camera_maths.h"

namespace kmap::standin {

// Where things lie. Offsets from the module base or from the object named.
struct ImageLayout {
    static constexpr uint64_t kImageSize = 0x7F10000;  // SizeOfImage written in the headers
    static constexpr uint64_t kPeHeaderOffset = 0x80;
    static constexpr uint64_t kFingerprintOffset = 0x22DA8C0;
    static constexpr uint64_t kMapManagerGlobal = 0x74FC260;
    static constexpr uint64_t kRegistryGlobal = 0x7F00518;
    static constexpr uint32_t kGameBuild = 1794606036;
    static constexpr uint32_t kCameraKey = 35;

    // map manager
    static constexpr uint64_t kManagerActive = 0x40D;
    static constexpr uint64_t kManagerCursorX = 0x430;
    static constexpr uint64_t kManagerCursorY = 0x434;
    static constexpr uint64_t kManagerSize = 0x440;
    // object registry and its nodes
    static constexpr uint64_t kRegistryBuckets = 0x20;
    static constexpr uint64_t kRegistryCount = 0x28;
    static constexpr uint64_t kNodeKey = 0x0;
    static constexpr uint64_t kNodeValue = 0x8;
    static constexpr uint64_t kNodeNext = 0x28;
    static constexpr uint64_t kNodeSize = 0x30;
    // camera object; its list node lies inside it at +0x2B0
    static constexpr uint64_t kCameraListNode = 0x2B0;
    static constexpr uint64_t kListNodeNext = 0x10;
    static constexpr uint64_t kCameraStateBits = 0x148;
    static constexpr uint64_t kCameraFlagA = 0x153;
    static constexpr uint64_t kCameraFlagB = 0x155;
    static constexpr uint64_t kCameraViewport = 0x1C0;
    static constexpr uint64_t kCameraExtra = 0x238;
    static constexpr uint64_t kCameraCenterX = 0x300;
    static constexpr uint64_t kCameraCenterY = 0x304;
    static constexpr uint64_t kCameraZ = 0x308;
    static constexpr uint64_t kCameraZoom = 0x314;
    static constexpr uint64_t kCameraDimmed = 0x3CC;
    static constexpr uint64_t kCameraFlag = 0x450;
    static constexpr uint64_t kCameraSize = 0x460;
    // viewport context
    static constexpr uint64_t kViewportWidth = 0x19A44;
    static constexpr uint64_t kViewportHeight = 0x19A48;
    static constexpr uint64_t kMatrix[4] = {0x1A4E0, 0x1A520, 0x1A560, 0x1A6E0};
    static constexpr uint64_t kViewportActive = 0x1ABF4;
    static constexpr uint64_t kViewportSize = 0x1AC00;
};

// One break at a time: the image is laid out correctly except for this one thing.
enum class Break {
    None,
    BadMzHeader,            // no "MZ"
    BadPeSignature,         // no "PE\0\0" at the header offset
    SmallImage,             // SizeOfImage below the highest global read
    WrongFingerprint,       // the 8 code bytes differ
    ManagerPointerNull,     // map manager global is 0
    ManagerInactive,        // manager active byte 0 (the map is closed)
    RegistryPointerNull,    // object registry global is 0
    RegistryCountZero,      // bucket count 0
    RegistryCountTooLarge,  // bucket count 65537
    BucketsMisaligned,      // bucket array pointer not a multiple of 4
    WrongKey,               // the camera's registry entry has key 36 instead of 35
    ChainTooLong,           // 32 other nodes stand before key 35 in its bucket
    ChainAtLimit,           // 31 other nodes before key 35 (it is the 32nd node)
    ListValueMisaligned,    // key 35's value is not a multiple of 4
    CameraMisaligned,       // the camera object (node - 0x2B0) is 8- but not 16-byte aligned
    CameraFirstWordNull,    // the camera's first word is 0
    CameraStateBit400,      // the only camera has state bit 0x400
    CameraFlagByte,         // the byte at +0x155 is 2
    ViewportPointerNull,    // the camera's viewport context pointer is 0
    ViewportInactive,       // viewport context active byte 0
    ViewportWidth99,        // viewport width 99
    ViewportWidth16385,     // viewport width 16385
    FirstCameraBit400,      // two cameras: the first has bit 0x400, the second passes
    FirstCameraWidth99,     // two cameras: the first's viewport is 99 wide, the second passes
};

// Memory faults on purpose: an object made unreadable while its pointer stays valid.
enum class Fault {
    None,
    UnmappedCamera,     // the camera object's page is unmapped
    UnmappedViewport,   // the viewport context's matrix page is unmapped
    UnmappedChainNode,  // a registry node in key 35's chain is unmapped
    DanglingRegistry,   // the registry global points into reserved, never mapped memory
    DanglingManager,    // the map manager global points into reserved, never mapped memory
};

// How the writer stores the matrices and the camera centre.
enum class TearMode {
    None,    // straight through, as fast as stores go
    Pieces,  // the 16-byte pieces that changed, last piece first, a short spin between them
};

// What one writeFrame stored: the bytes a tear-free reader may accept, as the reader copies
// them (the four matrices, then centre x, centre y and z as 32-bit floats).
struct WrittenFrame {
    double time = 0;
    CameraPose pose;
    float matrices[4][16] = {};
    float centerAndZ[3] = {};
    int projectionWidth = 0;
    int projectionHeight = 0;
    // TearMode::Pieces stores these bytes in 16-byte pieces (in the order above, the last one
    // holding 12 bytes), last piece first.
    static constexpr int kPieces = 17;
};

class ModuleImage {
public:
    ModuleImage();
    ~ModuleImage();
    ModuleImage(const ModuleImage&) = delete;
    ModuleImage& operator=(const ModuleImage&) = delete;

    // Reserves the image and the object heap and lays everything out with the camera at
    // `pose` and the map open. False when the address space could not be reserved.
    [[nodiscard]] bool create(CameraPose pose = {});
    bool created() const;

    uint64_t base() const;
    uint32_t gameBuild() const;  // kGameBuild unless setReportedBuild changed it
    void setReportedBuild(uint32_t build);

    // The objects as laid out (for checks in tests).
    uint64_t mapManager() const;
    uint64_t registry() const;
    uint64_t camera() const;           // the camera that passes every check
    uint64_t decoyCamera() const;      // the camera placed before it by FirstCamera* breaks
    uint64_t viewportContext() const;  // the passing camera's

    // Layout switches. Each rewrites the layout; the last call wins.
    void setBreak(Break brk);
    void setFault(Fault fault);
    void setMapOpen(bool open);
    void setDimmed(bool dimmed);
    void setCursor(float x, float y);
    // Projection size in pixels (the game's back buffer) and the viewport the camera reports;
    // they are the same unless reportedWidth/Height are given (non-zero).
    void setResolution(int width, int height, int reportedWidth = 0, int reportedHeight = 0);

    // The camera's motion; a still camera at `pose` by default.
    void setMotion(CameraMotion motion);
    void setPose(CameraPose pose);
    void setTearMode(TearMode mode);

    // One game frame at `time`: the camera takes the motion's pose at that time and writes
    // centre, zoom, z, viewport size and the four matrices. Returns what it wrote.
    WrittenFrame writeFrame(double time);

    // The matrices and centre the writer would store for `pose` at the current resolution.
    WrittenFrame frameFor(CameraPose pose) const;

    // A writer thread that calls writeFrame every `periodSeconds` of the steady clock
    // (std::chrono::steady_clock) while the map is open. Stops on stopWriter or destruction.
    void startWriter(double periodSeconds = 1.0 / 60.0);
    void stopWriter();

    // The game's presentation lag: a frame written at time t is on screen from t + lag on.
    void setPresentationLag(double seconds);
    double presentationLag() const;

    // Where the game's window shows world point (x, y) at `time`: projected with the newest
    // frame that is on screen by then, at that frame's map height. False when no frame is on
    // screen yet or the point is behind the camera.
    bool paintedPosition(double x, double y, double time, PaintedPoint& out) const;

    // Projects (x, y, z) with one frame's matrices (double precision). False behind the camera.
    static bool project(const WrittenFrame& frame, double x, double y, double z, PaintedPoint& out);

    // Low-level access for tests that build their own object graphs: a fresh block of the
    // object heap (aligned to `alignment`, a power of two), raw stores into the image or heap
    // (committing the pages), and making a page range unreadable or readable again.
    uint64_t allocate(size_t size, size_t alignment = 16);
    void store(uint64_t address, const void* data, size_t size);
    void store64(uint64_t address, uint64_t value);
    void store32(uint64_t address, uint32_t value);
    void store8(uint64_t address, uint8_t value);
    void setReadable(uint64_t address, size_t size, bool readable);
    // An address inside the reserved heap that is never mapped.
    uint64_t unmappedAddress() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kmap::standin
