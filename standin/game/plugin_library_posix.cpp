#include <dlfcn.h>

#include "game/plugin_library.h"

namespace kmap::standin {

void* openLibrary(const std::filesystem::path& path, std::string& error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : "dlopen failed";
    }
    return handle;
}

void closeLibrary(void* handle) {
    dlclose(handle);
}

bool libraryStillMapped(const std::filesystem::path& path) {
    void* still = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (still != nullptr) {
        dlclose(still);
    }
    return still != nullptr;
}

}  // namespace kmap::standin
