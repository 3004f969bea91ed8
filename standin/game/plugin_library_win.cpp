#include <windows.h>

#include "plugin_library.h"

namespace kmap::standin {

PluginLibrary::~PluginLibrary() {
    unload();
}

bool PluginLibrary::load(const std::filesystem::path& path, std::string& error) {
    HMODULE module = LoadLibraryW(path.wstring().c_str());
    if (!module) {
        error = "LoadLibraryW failed: " + std::to_string(GetLastError());
        return false;
    }
    handle_ = module;
    path_ = path;
    stayedMapped_ = false;
    return true;
}

void PluginLibrary::unload() {
    if (handle_) {
        FreeLibrary(static_cast<HMODULE>(handle_));
        handle_ = nullptr;
        stayedMapped_ = GetModuleHandleW(path_.wstring().c_str()) != nullptr;
    }
}

}  // namespace kmap::standin

namespace kmap::standin {

void PluginLibrary::release() {
    handle_ = nullptr;
}

}  // namespace kmap::standin
