#include <windows.h>

#include <map>

#include "game/file_holder.h"

namespace kmap::standin {

namespace {

std::map<std::filesystem::path, HANDLE>& heldFiles() {
    static std::map<std::filesystem::path, HANDLE> files;
    return files;
}

}  // namespace

bool holdFile(const std::filesystem::path& file, bool on, std::string& error) {
    auto& held = heldFiles();
    const auto found = held.find(file);
    if (!on) {
        if (found != held.end()) {
            CloseHandle(found->second);
            held.erase(found);
        }
        return true;
    }
    if (found != held.end()) {
        return true;
    }
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = "cannot open " + file.string() + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    held[file] = handle;
    return true;
}

}  // namespace kmap::standin
