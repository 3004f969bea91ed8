#include "memory/camera_maths.h"

#include <cmath>

namespace kmap::standin {

namespace {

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

bool projectThrough(const CameraMatrices& matrices, double x, double y, double z,
                    PaintedPoint& out) {
    Matrix a, b, product;
    multiply(matrices.m[0], matrices.m[1], a);
    multiply(a, matrices.m[2], b);
    multiply(b, matrices.m[3], product);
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

}  // namespace kmap::standin
