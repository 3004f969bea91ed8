#include "data/saved_file.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace kmap {

namespace {

std::string utcStamp() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{now - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

bool pathExists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

}  // namespace

platform::WriteResult saveWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    if (platform::isReadOnlyFile(path)) {
        return {platform::WriteError::ReadOnly};
    }
    if (const platform::WriteResult folders = platform::createParentFolders(path); !folders) {
        return folders;
    }
    return platform::replaceFileAtomically(path, bytes);
}

std::filesystem::path setFileAside(const std::filesystem::path& path) {
    std::filesystem::path base = path;
    base += ".bad-" + utcStamp();
    std::filesystem::path candidate = base;
    for (int n = 2; pathExists(candidate) && n < 1000; ++n) {
        candidate = base;
        candidate += "-" + std::to_string(n);
    }
    if (!platform::renameFile(path, candidate)) {
        return {};
    }
    return candidate;
}

}  // namespace kmap
