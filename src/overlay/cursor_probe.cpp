#include "overlay/cursor_probe.h"

#include <cmath>
#include <cstdio>

#include "core/log.h"
#include "mapcam/map_view.h"
#include "mapcam/native_map_cam.h"
#include "overlay/overlay_shell.h"

namespace kmap {

void appendBlockChanges(std::string& line, char prefix, const ProbeBlock& current,
                        const ProbeBlock* previous) {
    char buffer[48];
    for (size_t i = 0; i < current.size(); ++i) {
        const float value = current[i];
        if (!std::isfinite(value) || std::fabs(value) > 1000000.0f) {
            continue;
        }
        if (previous != nullptr) {
            const float before = (*previous)[i];
            if (value == before || !std::isfinite(before)) {
                continue;
            }
        } else if (value == 0.0f || std::fabs(value) < 0.000001f) {
            continue;
        }
        const int length = std::snprintf(buffer, sizeof buffer, " %c%03zX=%.4f", prefix, i * 4,
                                         static_cast<double>(value));
        if (length > 0) {
            line.append(buffer, std::min(static_cast<size_t>(length), sizeof buffer - 1));
        }
    }
}

void appendProbeHeader(std::string& line, double clockSeconds, long mouseX, long mouseY,
                       const MapView& view) {
    char buffer[200];
    const int length =
        std::snprintf(buffer, sizeof buffer, "%.2f mouse=%ld,%ld center=%.2f,%.2f zoom=%.4f",
                      clockSeconds, mouseX, mouseY, static_cast<double>(view.centerX),
                      static_cast<double>(view.centerY), static_cast<double>(view.zoom));
    if (length > 0) {
        line.append(buffer, std::min(static_cast<size_t>(length), sizeof buffer - 1));
    }
}

bool CursorProbe::open(const std::filesystem::path& path) {
    file.open(path, std::ios::binary | std::ios::trunc);
    if (!file.is_open()) {
        return false;
    }
    logMessage("Cursor probe: writing cursor_probe.txt while the map is open");
    return true;
}

void CursorProbe::frame(double nowSeconds, const MapView& view, const NativeMapCam& cameraReader,
                        void* gameWindow) {
    if (!active() || nowSeconds < nextSample) {
        return;
    }
    nextSample = nowSeconds + 0.2;
    if (!view.open ||
        !cameraReader.snapshotRegions(camera.data(), manager.data(), kProbeBlockBytes)) {
        havePrevious = false;
        return;
    }
    long mouseX = 0;
    long mouseY = 0;
    shell::cursorPosition(gameWindow, mouseX, mouseY);
    line.clear();
    appendProbeHeader(line, nowSeconds, mouseX, mouseY, view);
    appendBlockChanges(line, 'c', camera, havePrevious ? &previousCamera : nullptr);
    appendBlockChanges(line, 'm', manager, havePrevious ? &previousManager : nullptr);
    line.push_back('\n');
    file.write(line.data(), static_cast<std::streamsize>(line.size()));
    file.flush();
    ++linesWritten;
    previousCamera = camera;
    previousManager = manager;
    havePrevious = true;
}

}  // namespace kmap
