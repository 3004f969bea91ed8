#include "game/plugin_library.h"

namespace kmap::standin {

PluginLibrary::~PluginLibrary() {
    unload();
}

bool PluginLibrary::load(const std::filesystem::path& path, std::string& error) {
    handle_ = openLibrary(path, error);
    if (handle_ == nullptr) {
        return false;
    }
    path_ = path;
    stayedMapped_ = false;
    return true;
}

void PluginLibrary::unload() {
    if (handle_) {
        closeLibrary(handle_);
        handle_ = nullptr;
        stayedMapped_ = libraryStillMapped(path_);
    }
}

void PluginLibrary::release() {
    handle_ = nullptr;
}

}  // namespace kmap::standin
