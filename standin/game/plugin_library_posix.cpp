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

}  // namespace kmap::standin
