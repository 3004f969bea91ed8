#pragma once
// The cursor probe: while the map is open, at most every 0.2 s, one line in cursor_probe.txt
// with the cursor, the map centre and zoom and every value of the camera block and the map
// manager block that changed since the last line. At most 3000 lines. Overlay thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace kmap {

class NativeMapCam;
struct MapView;

inline constexpr size_t kProbeBlockBytes = 4096;
inline constexpr size_t kProbeBlockFloats = kProbeBlockBytes / 4;
inline constexpr int kProbeMaxLines = 3000;

using ProbeBlock = std::array<float, kProbeBlockFloats>;

// Appends " <prefix><offset>=<value>" for every value of `current` worth writing: finite, of
// magnitude at most 1000000, and, with a previous block, different from a finite previous value;
// without one, not 0 and of magnitude at least 0.000001.
void appendBlockChanges(std::string& line, char prefix, const ProbeBlock& current,
                        const ProbeBlock* previous);

// The header part of a line: "%.2f mouse=%ld,%ld center=%.2f,%.2f zoom=%.4f".
void appendProbeHeader(std::string& line, double clockSeconds, long mouseX, long mouseY,
                       const MapView& view);

class CursorProbe {
public:
    // Opens (truncates) the report; logs the start-up line. False when it cannot be created.
    bool open(const std::filesystem::path& path);
    bool active() const { return file.is_open() && linesWritten < kProbeMaxLines; }

    // One frame: samples when due (every 0.2 s of `nowSeconds`).
    void frame(double nowSeconds, const MapView& view, const NativeMapCam& camera,
               void* gameWindow);

    int lines() const { return linesWritten; }

private:
    std::ofstream file;
    int linesWritten = 0;
    double nextSample = 0.0;
    bool havePrevious = false;
    ProbeBlock camera{};
    ProbeBlock manager{};
    ProbeBlock previousCamera{};
    ProbeBlock previousManager{};
    std::string line;
};

}  // namespace kmap
