#pragma once
// Helpers shared by the marker and progress tests: a scratch folder, log capture and small
// file writers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/host_api.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace kmap::testing {

// A fresh folder under the system temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        static std::atomic<int> counter{0};
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "kmap-markers-";
        name += info != nullptr ? info->name() : "test";
        // Other test runs (other build trees, other people on the machine) use the same
        // temporary folder at the same time: a random part keeps the folders apart.
        std::random_device random;
        name += "-" + std::to_string(counter++) + "-" + std::to_string(random()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directories(path_, ec);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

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

// Captures the plug-in's log lines (without the prefix) while alive.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        hostApi().logLine = &LogCapture::record;
    }
    ~LogCapture() { hostApi().logLine = nullptr; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<std::string>& lines() {
        static std::vector<std::string> captured;
        return captured;
    }

private:
    static void record(const char* line) {
        std::string_view text(line);
        constexpr std::string_view kPrefix = "[KarvonaMap] ";
        if (text.substr(0, kPrefix.size()) == kPrefix) {
            text.remove_prefix(kPrefix.size());
        }
        lines().emplace_back(text);
    }
};

}  // namespace kmap::testing
