#include <windows.h>

#include "platform/module.h"

namespace kmap::platform {

std::u16string moduleFileName(ModuleHandle module) {
    wchar_t buffer[520];
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), buffer, 520);
    if (length == 0) {
        return {};
    }
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

std::u16string currentDirectory() {
    wchar_t buffer[520];
    const DWORD length = GetCurrentDirectoryW(520, buffer);
    if (length == 0 || length >= 520) {
        return {};
    }
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

ModuleHandle findLoadedModule(const std::u16string& name) {
    return GetModuleHandleW(reinterpret_cast<const wchar_t*>(name.c_str()));
}

void* findSymbol(ModuleHandle module, const char* name) {
    if (module == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

ModuleHandle moduleContaining(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module)) {
        return nullptr;
    }
    return module;
}

}  // namespace kmap::platform
