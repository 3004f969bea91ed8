#include "game/plugin_library.h"

namespace kmap::standin {

PluginLibrary::~PluginLibrary() {
    unload();
}

bool PluginLibrary::load(const std::filesystem::path& path, std::string& error) {
    handle_ = openLibrary(path, error);
    return handle_ != nullptr;
}

void PluginLibrary::unload() {
    if (handle_) {
        closeLibrary(handle_);
        handle_ = nullptr;
    }
}

void PluginLibrary::release() {
    handle_ = nullptr;
}

}  // namespace kmap::standin
