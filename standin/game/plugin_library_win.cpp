#include <windows.h>

#include "game/plugin_library.h"

namespace kmap::standin {

void* openLibrary(const std::filesystem::path& path, std::string& error) {
    HMODULE module = LoadLibraryW(path.wstring().c_str());
    if (!module) {
        error = "LoadLibraryW failed: " + std::to_string(GetLastError());
    }
    return module;
}

void closeLibrary(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}

bool libraryStillMapped(const std::filesystem::path& path) {
    return GetModuleHandleW(path.wstring().c_str()) != nullptr;
}

}  // namespace kmap::standin
