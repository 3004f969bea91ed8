#pragma once
// The stand-in map camera's maths: its pose, motions of the pose over time, the four matrices
// the game keeps for a pose, and projecting a world point through them.
//
// The camera looks at the map centre from the south, tilted 10 degrees from straight down,
// with a 45 degree vertical field of view, at the distance that fits 4000 / zoom metres of map
// into the height of the view. M1 moves the eye to the origin, M2 rotates into the camera's
// axes, M3 is the perspective projection (depth 0..1, w = distance in front of the eye), M4 maps
// clip space to viewport pixels (y down). They act on row vectors: (x, y, z, 1) M1 M2 M3 M4.
//
// Threads: pure functions.

#include <functional>

namespace kmap::standin {

// The map camera as the game holds it.
struct CameraPose {
    double centerX = 0;  // world metres
    double centerY = 0;
    double zoom = 1;  // 1: the map shows 4000 m from top to bottom; 2: 2000 m
    double z = 0;     // height of the map plane; every marker is drawn at it
};

// Motion of the camera over time (seconds of the steady clock).
using CameraMotion = std::function<CameraPose(double time)>;

// A straight pan: starts at `start` at time `startTime`, moves by (vx, vy) metres per second.
CameraMotion steadyPan(CameraPose start, double startTime, double vx, double vy);

// A pan whose speed swings around (vx, vy) by `swing` (0..1) with the given period.
CameraMotion varyingPan(CameraPose start, double startTime, double vx, double vy, double swing,
                        double periodSeconds);

using Matrix = double[4][4];

struct CameraMatrices {
    Matrix m[4];
};

// The four matrices for `pose` in a view of width x height pixels (a zoom of 0 or less counts
// as 1).
CameraMatrices cameraMatrices(const CameraPose& pose, int width, int height);

struct PaintedPoint {
    double x = 0;  // game window client pixels (the projection's pixels)
    double y = 0;
};

// Projects (x, y, z) through the product of the four matrices, in double precision. False when
// the point is not in front of the camera.
bool projectThrough(const CameraMatrices& matrices, double x, double y, double z,
                    PaintedPoint& out);

}  // namespace kmap::standin
