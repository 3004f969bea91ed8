#include <windows.h>

#include <string>

#include "platform/module.h"

namespace kmap::platform {

namespace {

// No Windows path is longer than this many UTF-16 units.
constexpr DWORD kLongestPath = 32768;

std::u16string fromBuffer(const std::wstring& buffer, DWORD length) {
    return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
}

}  // namespace

std::u16string moduleFileName(ModuleHandle module) {
    // A plug-in folder below a long-path folder has a name beyond MAX_PATH. A name that does not
    // fit is cut to the buffer and its length given as the buffer's size (with
    // ERROR_INSUFFICIENT_BUFFER), so the buffer grows until the name ends before its end.
    std::wstring buffer(MAX_PATH + 1, L'\0');
    for (;;) {
        const auto size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), buffer.data(), size);
        if (length == 0) {
            return {};
        }
        if (length < size) {
            return fromBuffer(buffer, length);
        }
        if (size >= kLongestPath) {
            return {};
        }
        buffer.resize(size * 2 > kLongestPath ? kLongestPath : size * 2);
    }
}

std::u16string currentDirectory() {
    // Asked with too small a buffer, the call answers the size it needs (with the terminating
    // null); the folder may change between two calls, hence the loop.
    std::wstring buffer(MAX_PATH + 1, L'\0');
    for (;;) {
        const auto size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetCurrentDirectoryW(size, buffer.data());
        if (length == 0 || length > kLongestPath) {
            return {};
        }
        if (length < size) {
            return fromBuffer(buffer, length);
        }
        buffer.resize(length);
    }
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
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCWSTR>(address), &module)) {
        return nullptr;
    }
    return module;
}

bool keepModuleLoaded(ModuleHandle module) {
    HMODULE pinned = nullptr;
    return GetModuleHandleExW(
               GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
               static_cast<LPCWSTR>(module), &pinned) != FALSE;
}

void keepImportsLoaded(ModuleHandle module) {
    if (module == nullptr) {
        return;
    }
    const auto* base = static_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return;
    }
    for (const auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        HMODULE pinned = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<const char*>(base + entry->Name), &pinned);
    }
}

}  // namespace kmap::platform
