#pragma once
// The map view handed to the overlay each frame, the camera history behind motion sync, and
// the projection from world metres to the projection's normalized (u, v). Overlay thread only.

#include <cstddef>
#include <cstdint>
#include <deque>

namespace kmap {

struct MapView {
    bool valid = false;          // the camera reader is verified
    bool managerActive = false;  // the game's map manager is active
    bool open = false;           // a camera view is present: the world map is open
    bool dimmed = false;         // the game draws its map dimmed
    float viewportWidth = 1920;  // size of the projection in pixels
    float viewportHeight = 1080;
    float z = 0;  // the camera's height value; every projection uses it as z
    float centerX = 0;
    float centerY = 0;
    float zoom = 1;
    float cursorX = 0;  // world position of the game's map cursor
    float cursorY = 0;
    float matrix[4][4] = {};  // world to viewport pixels, row vectors, row-major
};

struct CameraSample {
    double time = 0;  // steady-clock seconds
    MapView view;
};

// Recent camera views, oldest first, at most 96.
struct CameraHistory {
    static constexpr size_t kMaxSamples = 96;

    std::deque<CameraSample> samples;
    double lastSeen = 0;
    double avgInterval = 0.02;

    void clear();

    // The view as it was `delayMs` milliseconds before `now` (interpolated between samples),
    // or for a negative delay a short extrapolation ahead. False when there are no samples.
    [[nodiscard]] bool sampleAt(double now, int delayMs, MapView& out) const;
};

// `newer` with z, centre, zoom and matrix taken from older + (newer - older) * t.
MapView lerpView(const MapView& older, const MapView& newer, float t);

// World point to (u, v), 0..1 across the projection (0, 0 top-left). False when the view is
// closed or has no size, when the point lies behind the camera, or the result is not finite.
[[nodiscard]] bool projectNormalized(const MapView& view, float x, float y, float z, float& u,
                                     float& v);

// Corrects a camera viewport that does not match the projection its matrix was built for
// (the game renders at another size than the viewport it reports). Kept across frames.
struct ProjectionSizeDetector {
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    float cameraWidth = 0;
    float cameraHeight = 0;
    float detectedWidth = 0;
    float detectedHeight = 0;

    void apply(MapView& view, int32_t clientWidthNow, int32_t clientHeightNow);
};

// The frame loop's line about a corrected projection: call after ProjectionSizeDetector::apply
// with the camera's viewport from before it. Logs "NativeMapCam: projection ..." when the
// projection differs from the camera viewport and from the projection logged last.
struct ProjectionLog {
    float loggedWidth = 0;
    float loggedHeight = 0;

    void note(float cameraWidth, float cameraHeight, const MapView& projected, int32_t clientWidth,
              int32_t clientHeight, float dpi);
};

}  // namespace kmap
