#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "platform/module.h"
#include "platform/utf.h"

namespace kmap::platform {

std::u16string moduleFileName(ModuleHandle module) {
    Dl_info info{};
    if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    char resolved[PATH_MAX];
    const char* name = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    return toWide(name);
}

std::u16string currentDirectory() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        return {};
    }
    return toWide(buffer);
}

ModuleHandle findLoadedModule(const std::u16string& name) {
    const std::string narrow = toNarrow(name);
    // RTLD_NOLOAD: only a module that is already in the process is found.
    return dlopen(narrow.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

void* findSymbol(ModuleHandle module, const char* name) {
    if (module == nullptr) {
        return nullptr;
    }
    return dlsym(module, name);
}

ModuleHandle moduleContaining(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) {
        return nullptr;
    }
    return info.dli_fbase;
}

bool keepModuleLoaded(ModuleHandle module) {
    Dl_info info{};
    if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fname == nullptr) {
        return false;
    }
    // The reference this takes is never given back; RTLD_NODELETE keeps the object past its
    // unload as well.
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

void keepImportsLoaded(ModuleHandle) {}

}  // namespace kmap::platform
