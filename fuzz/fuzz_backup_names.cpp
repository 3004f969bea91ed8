// Names found in the backups folder: a name is taken as a day's backup only when it is exactly
// the name written for that day, so no other file is ever pruned or restored from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/daily_backups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    kmap::DailyBackups backups;
    backups.stem = "progress";
    backups.extension = ".json";
    const auto day = backups.dateOf(name);
    if (day && backups.fileName(*day) != name) {
        std::abort();
    }
    return 0;
}
