#pragma once
// The game's world-map camera, read straight out of the game module's memory. Memory is only
// read, always through the guarded copy, so a bad pointer or a freed object is a failed read,
// never a fault. Overlay thread only.

#include <cstddef>
#include <cstdint>

#include "mapcam/map_view.h"
#include "platform/guarded_memory.h"

namespace kmap {

// The raw result of one readCamera; all zero before the read.
struct CameraSnapshot {
    bool managerActive = false;
    bool cameraFound = false;
    bool dimmed = false;
    bool flag = false;
    float viewportWidth = 0;
    float viewportHeight = 0;
    float z = 0;
    float centerX = 0;
    float centerY = 0;
    float zoom = 0;
    float extra = 0;
    float cursorX = 0;
    float cursorY = 0;
    uint64_t mapManager = 0;
    uint64_t mapCamera = 0;
    uint64_t viewportContext = 0;
    float matrices[4][16] = {};  // four row-major 4x4 matrices
};

// At least 0x10000, at most 0x7FFFFFFFFFFF and a multiple of 4.
bool isValidGameAddress(uint64_t address);

class NativeMapCam {
public:
    static constexpr uint32_t kExpectedBuild = 1794606036;

    uint64_t gameBase = 0;
    uint64_t imageSize = 0;
    bool verified = false;
    bool openLogged = false;
    uint64_t mapCameraAddress = 0;
    uint64_t mapManagerAddress = 0;
    CameraHistory history;
    // Which spans of the game's memory the reads found readable: the map's objects do not move
    // while it is open, so they are asked about again only after a failed read or once the map
    // has closed.
    mutable platform::ReadableSpans readableSpans;
    bool viewWasOpen = false;

    // Resets, checks the image at `base` and logs the outcome. `gameBuild` 0 means unknown.
    void init(uint64_t base, uint32_t gameBuild);

    // The module's headers and build fingerprint. `size` receives SizeOfImage once read.
    [[nodiscard]] bool verifyImage(uint64_t base, uint64_t& size) const;

    // One walk from the module base to the map camera. False when the map manager pointer is
    // not a valid address or a read faulted; true otherwise, camera or not (see the snapshot).
    // No allocation.
    [[nodiscard]] bool readCamera(uint64_t base, CameraSnapshot& s) const;

    // Copies `size` bytes of the last found camera and map manager into the two buffers.
    [[nodiscard]] bool snapshotRegions(void* cameraBuffer, void* managerBuffer, size_t size) const;

    // A byte copy from game memory; false instead of a fault.
    [[nodiscard]] bool guardedCopy(uint64_t source, void* destination, size_t size) const;

    // The camera read turned into a view (closed when no camera). Returns the read result.
    bool buildView(MapView& view);

    // One frame: reads the camera, keeps the history and hands out the view as it was
    // `delayMs` ago (motion sync). `now` is steady-clock seconds.
    bool update(double now, int delayMs, MapView& out);
};

}  // namespace kmap
