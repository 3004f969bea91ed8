#include "mapcam/map_view.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "mapcam/native_map_cam.h"

namespace kmap {

namespace {

bool sameMatrix(const MapView& a, const MapView& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!(a.matrix[r][c] == b.matrix[r][c])) {
                return false;
            }
        }
    }
    return true;
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

bool within(float a, float b, float tolerance) {
    return std::fabs(a - b) <= tolerance;
}

// What the game changes without moving the camera: the map's flags and its cursor.
void takeFlagsAndCursor(MapView& into, const MapView& from) {
    into.valid = from.valid;
    into.managerActive = from.managerActive;
    into.dimmed = from.dimmed;
    into.cursorX = from.cursorX;
    into.cursorY = from.cursorY;
}

}  // namespace

void CameraHistory::clear() {
    samples.clear();
    lastSeen = 0;
    avgInterval = 0.02;
}

bool CameraHistory::sampleAt(double now, int delayMs, MapView& out) const {
    if (samples.empty()) {
        return false;
    }
    const CameraSample& newest = samples.back();
    if (delayMs == 0 || samples.size() == 1) {
        out = newest.view;
        return true;
    }
    const double target = now - delayMs / 1000.0;
    if (delayMs > 0) {
        if (samples.front().time >= target) {
            out = samples.front().view;
            return true;
        }
        if (target >= newest.time) {
            out = newest.view;
            return true;
        }
        for (size_t i = samples.size() - 1; i > 0; --i) {
            const CameraSample& older = samples[i - 1];
            const CameraSample& newer = samples[i];
            if (older.time <= target && target <= newer.time) {
                const double span = newer.time - older.time;
                double t = span > 0.000001 ? (target - older.time) / span : 1.0;
                t = std::clamp(t, 0.0, 1.0);
                out = lerpView(older.view, newer.view, static_cast<float>(t));
                return true;
            }
        }
        out = newest.view;
        return true;
    }

    // Look ahead: extrapolate along the last step, fading back to the newest view when the
    // next sample is overdue.
    const CameraSample& previous = samples[samples.size() - 2];
    if (sameMatrix(previous.view, newest.view)) {
        out = newest.view;
        return true;
    }
    const double elapsed = std::max(now - newest.time, 0.0);
    const double interval = newest.time - previous.time;
    if (interval < 0.003 || interval > 0.12 || elapsed > 2.6 * interval) {
        out = newest.view;
        return true;
    }
    double fade = 1.0;
    if (elapsed > 1.2 * interval) {
        fade = std::clamp(1.0 - (elapsed - 1.2 * interval) / (1.4 * interval), 0.0, 1.0);
    }
    const double lead = std::clamp(target - newest.time, 0.0, 0.06);
    const float step = static_cast<float>(lead / interval);
    const float t = std::clamp(1.0f + static_cast<float>(fade) * step, 1.0f, 3.0f);
    out = lerpView(previous.view, newest.view, t);
    return true;
}

MapView lerpView(const MapView& older, const MapView& newer, float t) {
    MapView view = newer;
    view.z = lerp(older.z, newer.z, t);
    view.centerX = lerp(older.centerX, newer.centerX, t);
    view.centerY = lerp(older.centerY, newer.centerY, t);
    view.zoom = lerp(older.zoom, newer.zoom, t);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            view.matrix[r][c] = lerp(older.matrix[r][c], newer.matrix[r][c], t);
        }
    }
    return view;
}

bool projectNormalized(const MapView& view, float x, float y, float z, float& u, float& v) {
    if (!view.open || !(view.viewportWidth > 1.0f) || !(view.viewportHeight > 1.0f)) {
        return false;
    }
    const auto& m = view.matrix;
    const float px = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    const float py = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    const float pw = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    if (!std::isfinite(pw) || pw <= 0.0001f) {
        return false;
    }
    const float inverse = 1.0f / pw;
    const float nu = px * inverse / view.viewportWidth;
    const float nv = py * inverse / view.viewportHeight;
    if (!std::isfinite(nu) || !std::isfinite(nv)) {
        return false;
    }
    u = nu;
    v = nv;
    return true;
}

void ProjectionSizeDetector::apply(MapView& view, int32_t clientWidthNow, int32_t clientHeightNow) {
    if (!view.open || clientWidthNow != clientWidth || clientHeightNow != clientHeight ||
        view.viewportWidth != cameraWidth || view.viewportHeight != cameraHeight) {
        clientWidth = clientWidthNow;
        clientHeight = clientHeightNow;
        cameraWidth = view.viewportWidth;
        cameraHeight = view.viewportHeight;
        detectedWidth = 0;
        detectedHeight = 0;
    }
    if (!view.open) {
        return;
    }
    if (detectedWidth > 0) {
        view.viewportWidth = detectedWidth;
        view.viewportHeight = detectedHeight;
        return;
    }
    float u = 0;
    float v = 0;
    if (!projectNormalized(view, view.centerX, view.centerY, view.z, u, v)) {
        return;
    }
    // The map centre lies in the middle of the projection.
    const float estimatedWidth = 2.0f * u * view.viewportWidth;
    const float estimatedHeight = 2.0f * v * view.viewportHeight;
    if (within(estimatedWidth, view.viewportWidth, 8.0f) &&
        within(estimatedHeight, view.viewportHeight, 8.0f)) {
        return;
    }
    const float candidates[][2] = {
        {static_cast<float>(clientWidthNow), static_cast<float>(clientHeightNow)},
        {3840, 2160},
        {2560, 1440},
        {1920, 1080},
        {1664, 936},
        {1280, 720},
    };
    for (const auto& candidate : candidates) {
        if (candidate[0] > 1.0f && candidate[1] > 1.0f &&
            within(candidate[0], estimatedWidth, 8.0f) &&
            within(candidate[1], estimatedHeight, 8.0f)) {
            view.viewportWidth = candidate[0];
            view.viewportHeight = candidate[1];
            detectedWidth = candidate[0];
            detectedHeight = candidate[1];
            return;
        }
    }
}

void ProjectionLog::note(float cameraWidth, float cameraHeight, const MapView& projected,
                         int32_t clientWidth, int32_t clientHeight, float dpi) {
    const bool corrected =
        projected.viewportWidth != cameraWidth || projected.viewportHeight != cameraHeight;
    const bool alreadyLogged =
        projected.viewportWidth == loggedWidth && projected.viewportHeight == loggedHeight;
    if (!corrected || alreadyLogged) {
        return;
    }
    logMessage(
        "NativeMapCam: projection %.0fx%.0f, camera viewport %.0fx%.0f, output client "
        "%dx%d, DPI %.0f",
        static_cast<double>(projected.viewportWidth), static_cast<double>(projected.viewportHeight),
        static_cast<double>(cameraWidth), static_cast<double>(cameraHeight), clientWidth,
        clientHeight, static_cast<double>(dpi));
    loggedWidth = projected.viewportWidth;
    loggedHeight = projected.viewportHeight;
}

bool NativeMapCam::update(double now, int delayMs, MapView& out) {
    MapView cur;
    const bool read = buildView(cur);
    if (cur.open) {
        auto& samples = history.samples;
        if (!samples.empty() && (samples.back().view.viewportWidth != cur.viewportWidth ||
                                 samples.back().view.viewportHeight != cur.viewportHeight)) {
            history.clear();
        }
        if (samples.empty()) {
            samples.push_back(CameraSample{now, cur});
            history.lastSeen = now;
        } else if (sameMatrix(samples.back().view, cur) && samples.back().view.z == cur.z) {
            // The camera has not moved, but the game may have dimmed the map or moved its
            // cursor: the newest sample takes them, so that the view handed out shows them.
            takeFlagsAndCursor(samples.back().view, cur);
            history.lastSeen = now;
        } else {
            const CameraSample newest = samples.back();
            const double gap = now - newest.time;
            if (gap > 0.065) {
                // The camera rested until `hold`: without this sample the interpolation would
                // spread the start of the movement over the whole rest.
                double hold = std::max(history.lastSeen, newest.time);
                if (now - hold > 0.045) {
                    hold = now - std::clamp(history.avgInterval, 0.01, 0.035);
                }
                if (newest.time + 0.0001 < hold && hold < now - 0.0001) {
                    samples.push_back(CameraSample{hold, newest.view});
                }
            } else if (gap >= 0.004) {
                history.avgInterval = 0.8 * history.avgInterval + 0.2 * gap;
            }
            samples.push_back(CameraSample{now, cur});
            history.lastSeen = now;
            while (samples.size() > CameraHistory::kMaxSamples) {
                samples.pop_front();
            }
        }
        if (!history.sampleAt(now, delayMs, out)) {
            out = cur;
        }
        return true;
    }
    if (cur.managerActive && !history.samples.empty() && now - history.lastSeen <= 0.1) {
        MapView held;
        if (history.sampleAt(now, delayMs, held)) {
            out = held;
            return true;
        }
    }
    history.clear();
    out = cur;
    return read;
}

}  // namespace kmap
