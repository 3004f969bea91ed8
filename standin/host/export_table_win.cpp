#include <windows.h>

#include <cstring>

#include "host/export_table.h"

namespace kmap::standin::host {

namespace {

bool makeWritable(void* address, size_t size, DWORD* old) {
    return VirtualProtect(address, size, PAGE_READWRITE, old) != 0;
}

}  // namespace

// The name is taken out of the export directory's sorted name table (and its ordinal out of the
// parallel ordinal table), so a lookup by name no longer finds it while every other name stays
// in order.
bool hideOwnExport(const char* name) {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&hideOwnExport), &self)) {
        return false;
    }
    auto* base = reinterpret_cast<unsigned char*>(self);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0) {
        return false;
    }
    auto* exports = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    auto* names = reinterpret_cast<DWORD*>(base + exports->AddressOfNames);
    auto* ordinals = reinterpret_cast<WORD*>(base + exports->AddressOfNameOrdinals);
    const DWORD count = exports->NumberOfNames;
    for (DWORD i = 0; i < count; ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), name) != 0) {
            continue;
        }
        DWORD oldHeader = 0;
        DWORD oldNames = 0;
        DWORD oldOrdinals = 0;
        if (!makeWritable(exports, sizeof *exports, &oldHeader) ||
            !makeWritable(names, count * sizeof(DWORD), &oldNames) ||
            !makeWritable(ordinals, count * sizeof(WORD), &oldOrdinals)) {
            return false;
        }
        std::memmove(names + i, names + i + 1, (count - i - 1) * sizeof(DWORD));
        std::memmove(ordinals + i, ordinals + i + 1, (count - i - 1) * sizeof(WORD));
        exports->NumberOfNames = count - 1;
        DWORD ignored = 0;
        VirtualProtect(ordinals, count * sizeof(WORD), oldOrdinals, &ignored);
        VirtualProtect(names, count * sizeof(DWORD), oldNames, &ignored);
        VirtualProtect(exports, sizeof *exports, oldHeader, &ignored);
        return true;
    }
    return false;
}

}  // namespace kmap::standin::host
