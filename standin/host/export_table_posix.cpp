#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "host/export_table.h"

namespace kmap::standin::host {

namespace {

struct OwnObject {
    uintptr_t address = 0;  // an address inside this library
    uintptr_t base = 0;
    const ElfW(Dyn) * dynamic = nullptr;
};

// Finds this library among the loaded objects without calling the dynamic loader's dlopen, so
// that it also works while the library's own initialisers run.
int findOwnObject(dl_phdr_info* info, size_t, void* data) {
    auto* own = static_cast<OwnObject*>(data);
    bool contains = false;
    const ElfW(Dyn)* dynamic = nullptr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD && own->address >= start &&
            own->address < start + header.p_memsz) {
            contains = true;
        } else if (header.p_type == PT_DYNAMIC) {
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(start);
        }
    }
    if (!contains) {
        return 0;
    }
    own->base = info->dlpi_addr;
    own->dynamic = dynamic;
    return 1;
}

// Dynamic-section addresses are relocated by the loader on most targets; not on all.
uintptr_t dynamicAddress(uintptr_t base, ElfW(Addr) value) {
    return value < base ? base + value : value;
}

}  // namespace

// The symbol's value is set to 0: the dynamic loader skips a defined symbol without a value, so
// dlsym no longer finds it. The library's own code never refers to its entry points through the
// dynamic symbol table (hidden visibility, -Bsymbolic), so nothing else changes.
bool hideOwnExport(const char* name) {
    OwnObject own;
    own.address = reinterpret_cast<uintptr_t>(&hideOwnExport);
    if (dl_iterate_phdr(findOwnObject, &own) == 0 || own.dynamic == nullptr) {
        return false;
    }
    uintptr_t symbols = 0;
    uintptr_t strings = 0;
    size_t stringsSize = 0;
    for (const ElfW(Dyn)* entry = own.dynamic; entry->d_tag != DT_NULL; ++entry) {
        if (entry->d_tag == DT_SYMTAB) {
            symbols = dynamicAddress(own.base, entry->d_un.d_ptr);
        } else if (entry->d_tag == DT_STRTAB) {
            strings = dynamicAddress(own.base, entry->d_un.d_ptr);
        } else if (entry->d_tag == DT_STRSZ) {
            stringsSize = entry->d_un.d_val;
        }
    }
    // The linker places the string table right after the symbol table.
    if (symbols == 0 || strings <= symbols) {
        return false;
    }
    const size_t count = (strings - symbols) / sizeof(ElfW(Sym));
    auto* table = reinterpret_cast<ElfW(Sym)*>(symbols);
    for (size_t i = 1; i < count; ++i) {
        ElfW(Sym)& symbol = table[i];
        if (symbol.st_name >= stringsSize || symbol.st_value == 0 ||
            std::strcmp(reinterpret_cast<const char*>(strings + symbol.st_name), name) != 0) {
            continue;
        }
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        const uintptr_t first = reinterpret_cast<uintptr_t>(&symbol) & ~(page - 1);
        const uintptr_t last = (reinterpret_cast<uintptr_t>(&symbol + 1) + page - 1) & ~(page - 1);
        void* start = reinterpret_cast<void*>(first);
        if (mprotect(start, last - first, PROT_READ | PROT_WRITE) != 0) {
            return false;
        }
        symbol.st_value = 0;
        mprotect(start, last - first, PROT_READ);
        return true;
    }
    return false;
}

}  // namespace kmap::standin::host
