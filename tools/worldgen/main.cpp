// karvona-worldgen: writes the sample plug-in folder and the stand-in world.
//
//   karvona-worldgen <repository root>             assets/KarvonaMap/... and standin/data/world.txt
//   karvona-worldgen --large <markers> <folder>    a big world: <folder>/data, icons, world.txt
//   karvona-worldgen --preview <file.png>          a picture of the sample world and its markers
//
// The output depends on nothing but the program, so the committed sample can be checked by
// writing it again and comparing.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "content.h"
#include "outputs.h"

namespace {

bool writeAll(const std::filesystem::path& root,
              const std::vector<kmap::worldgen::OutputFile>& files) {
    for (const auto& f : files) {
        const std::filesystem::path path = root / std::filesystem::path(f.path);
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(f.bytes.data(), std::streamsize(f.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "karvona-worldgen: cannot write %s\n", path.string().c_str());
            return false;
        }
    }
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: karvona-worldgen <repository root>\n"
                 "       karvona-worldgen --large <markers per source> <folder>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kmap::worldgen;
    if (argc == 2 && argv[1][0] != '-') {
        const Sample s = generateSample(1.0);
        if (!writeAll(argv[1], sampleFiles(s, "assets/KarvonaMap/", "standin/data/world.txt"))) {
            return 1;
        }
        std::printf("karvona-worldgen: %zu Gamersky and %zu MapGenie markers, %zu game items\n",
                    s.gamersky.markers.size(), s.mapgenie.markers.size(), s.world.items.size());
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--large") {
        const long wanted = std::strtol(argv[2], nullptr, 10);
        if (wanted < 100) {
            return usage();
        }
        int base = 0;
        for (const PlaceType& t : placeTypes()) {
            base += t.count;
        }
        // Each source shows about 95% of the places.
        const Sample s = generateSample(double(wanted) / (0.95 * base));
        if (!writeAll(argv[3], sampleFiles(s, "", "world.txt"))) {
            return 1;
        }
        std::printf("karvona-worldgen: %zu Gamersky and %zu MapGenie markers in %s\n",
                    s.gamersky.markers.size(), s.mapgenie.markers.size(), argv[3]);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--preview") {
        const Sample s = generateSample(1.0);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        const std::string png = previewPng(s);
        out.write(png.data(), std::streamsize(png.size()));
        return out ? 0 : 1;
    }
    return usage();
}
