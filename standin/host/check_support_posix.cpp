#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>

#include "host/check_support.h"

namespace kmap::standin::check {

namespace {
int savedStderr = -1;
std::FILE* captureFile = nullptr;
}  // namespace

void* loadLibrary(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

bool unloadLibrary(void* library) {
    return dlclose(library) == 0;
}

std::string loadError() {
    const char* error = dlerror();
    return error != nullptr ? error : "";
}

uintptr_t libraryBase(void* library) {
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return 0;
    }
    return map->l_addr;
}

bool isModuleLoaded(const std::string& fileName) {
    void* handle = dlopen(fileName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

void startDebugCapture() {
    std::fflush(stderr);
    captureFile = std::tmpfile();
    savedStderr = dup(STDERR_FILENO);
    dup2(fileno(captureFile), STDERR_FILENO);
}

std::string stopDebugCapture() {
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    std::string text;
    std::rewind(captureFile);
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, captureFile)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(captureFile);
    captureFile = nullptr;
    return text;
}

}  // namespace kmap::standin::check
