#include <dlfcn.h>

#include "plugin_library.h"

namespace kmap::standin {

PluginLibrary::~PluginLibrary() {
    unload();
}

bool PluginLibrary::load(const std::filesystem::path& path, std::string& error) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error = why ? why : "dlopen failed";
        return false;
    }
    path_ = path;
    stayedMapped_ = false;
    return true;
}

void PluginLibrary::unload() {
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
        void* still = dlopen(path_.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        stayedMapped_ = still != nullptr;
        if (still != nullptr) {
            dlclose(still);
        }
    }
}

}  // namespace kmap::standin

namespace kmap::standin {

void PluginLibrary::release() {
    handle_ = nullptr;
}

}  // namespace kmap::standin
