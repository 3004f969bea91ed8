// probe_names.txt reader: any bytes give names without line breaks (LF or CR) or trailing
// blanks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/probe_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto names = kmap::parseProbeNames(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& name : names) {
        if (name.empty() || name[0] == '#' || name.find_first_of("\r\n") != std::string::npos ||
            name.back() == ' ') {
            std::abort();
        }
        (void)kmap::probeNameHash(name);
    }
    return 0;
}
