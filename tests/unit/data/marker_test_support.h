#pragma once
// Helpers shared by the marker and progress tests: small file writers, and the toolkit's scratch
// folder and log capture under the names these tests use.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "log_capture.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "scratch_folder.h"

namespace kmap::testing {

using test::ScratchFolder;

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& path) {
    return platform::readWholeFile(path).value_or("<missing>");
}

inline std::string fixture(std::string_view name) {
    return readFile(std::filesystem::path(KMAP_FIXTURES) / "markers" / name);
}

// The files that `file` was set aside as ("<name>.bad-..." beside it).
inline std::vector<std::filesystem::path> setAsideFiles(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> found;
    const std::string prefix = file.filename().string() + ".bad-";
    for (const auto& entry : platform::listFolder(file.parent_path())) {
        if (entry.filename().string().rfind(prefix, 0) == 0) {
            found.push_back(entry);
        }
    }
    return found;
}

// Makes the file read-only (no write bit, the read-only attribute on Windows) or writable again.
inline void setReadOnly(const std::filesystem::path& file, bool readOnly) {
    const auto write = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                       std::filesystem::perms::others_write;
    std::filesystem::permissions(
        file, readOnly ? write : std::filesystem::perms::owner_write,
        readOnly ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add);
}

// The day `days` after (or before, when negative) `date`.
inline platform::CalendarDate addDays(platform::CalendarDate date, int days) {
    using namespace std::chrono;
    const sys_days start = year_month_day{year(date.year), month(static_cast<unsigned>(date.month)),
                                          day(static_cast<unsigned>(date.day))};
    const year_month_day moved{start + std::chrono::days(days)};
    return {static_cast<int>(moved.year()), static_cast<int>(static_cast<unsigned>(moved.month())),
            static_cast<int>(static_cast<unsigned>(moved.day()))};
}

using test::LogCapture;

}  // namespace kmap::testing
