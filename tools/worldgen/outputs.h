#pragma once

// The files of the sample: marker data and texts (JSON), the game item list, the minimap
// icon rules, the probe inputs, the icon atlases (PNG) and the stand-in world.

#include <string>
#include <vector>

#include "generate.h"

namespace kmap::worldgen {

struct OutputFile {
    std::string path;  // relative, with '/'
    std::string bytes;
};

std::string markerDataJson(const OutSource& source);
// "zh" or "fr": local texts for the MapGenie data.
std::string markerTextsJson(const OutSource& mapgenie, const std::string& language);
std::string gameItemsText(const Sample& sample);
std::string minimapIconsText();
std::string minimapCatalogText(const Sample& sample);
std::string statProbeText(const Sample& sample);
std::string atlasPng(const OutSource& source);
// An 800 x 800 picture of the world (10 m a pixel, north up) with every place as a dot.
std::string previewPng(const Sample& sample);

// Every file; the plug-in folder's files under `pluginFolder` ("assets/KarvonaMap/"), the
// world file at `worldPath`.
std::vector<OutputFile> sampleFiles(const Sample& sample, const std::string& pluginFolder,
                                    const std::string& worldPath);

}  // namespace kmap::worldgen
