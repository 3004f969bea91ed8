#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "game/clock_hook.h"

namespace kmap::standin {

namespace {

using ClockFn = int (*)(clockid_t, timespec*);

ClockFn realClock = nullptr;
std::atomic<bool> attached{false};
std::atomic<std::int64_t> aheadNanoseconds{0};

int hookedClockGettime(clockid_t clock, timespec* now) {
    const int result = realClock(clock, now);
    if (result == 0 && clock == CLOCK_BOOTTIME && now != nullptr) {
        constexpr std::int64_t kBillion = 1000000000;
        const std::int64_t total =
            static_cast<std::int64_t>(now->tv_nsec) + aheadNanoseconds.load();
        now->tv_sec += static_cast<time_t>(total / kBillion);
        now->tv_nsec = static_cast<long>(total % kBillion);
    }
    return result;
}

// A pointer of the dynamic section: the loader has usually made it absolute already.
template <typename T>
T* dynamicPointer(const link_map* map, ElfW(Addr) value) {
    return reinterpret_cast<T*>(value < map->l_addr ? value + map->l_addr : value);
}

// Points every relocation slot of `symbol` in the module (its PLT and GOT entries) at
// `replacement`; the number of slots changed.
int patchSlots(const link_map* map, const char* symbol, void* replacement) {
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    const ElfW(Rela) * tables[2] = {nullptr, nullptr};
    std::size_t sizes[2] = {0, 0};
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
            case DT_SYMTAB:
                symbols = dynamicPointer<const ElfW(Sym)>(map, d->d_un.d_ptr);
                break;
            case DT_STRTAB:
                names = dynamicPointer<const char>(map, d->d_un.d_ptr);
                break;
            case DT_JMPREL:
                tables[0] = dynamicPointer<const ElfW(Rela)>(map, d->d_un.d_ptr);
                break;
            case DT_PLTRELSZ:
                sizes[0] = d->d_un.d_val;
                break;
            case DT_RELA:
                tables[1] = dynamicPointer<const ElfW(Rela)>(map, d->d_un.d_ptr);
                break;
            case DT_RELASZ:
                sizes[1] = d->d_un.d_val;
                break;
            default:
                break;
        }
    }
    if (symbols == nullptr || names == nullptr) {
        return 0;
    }
    const long page = sysconf(_SC_PAGESIZE);
    int patched = 0;
    for (int t = 0; t < 2; ++t) {
        for (std::size_t i = 0; tables[t] != nullptr && i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela)& entry = tables[t][i];
            const auto type = ELF64_R_TYPE(entry.r_info);
            if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT) {
                continue;
            }
            const ElfW(Sym)& sym = symbols[ELF64_R_SYM(entry.r_info)];
            if (std::strcmp(names + sym.st_name, symbol) != 0) {
                continue;
            }
            auto* slot = reinterpret_cast<void**>(map->l_addr + entry.r_offset);
            // The slot may lie in the part the loader made read-only after relocating.
            auto* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(slot) &
                                                  ~static_cast<std::uintptr_t>(page - 1));
            if (mprotect(start, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE) != 0) {
                continue;
            }
            *slot = replacement;
            ++patched;
        }
    }
    return patched;
}

}  // namespace

bool attachClockHook(void* module, std::string& error) {
    link_map* map = nullptr;
    if (module == nullptr || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        error = "the plug-in's link map is not known";
        return false;
    }
    // Whatever answers clock_gettime for everyone else (libc, or a sanitizer in front of it).
    realClock = reinterpret_cast<ClockFn>(dlsym(RTLD_DEFAULT, "clock_gettime"));
    if (realClock == nullptr) {
        error = "clock_gettime not found";
        return false;
    }
    if (patchSlots(map, "clock_gettime", reinterpret_cast<void*>(&hookedClockGettime)) == 0) {
        error = "the plug-in does not link clock_gettime";
        return false;
    }
    attached = true;
    return true;
}

bool runClockAhead(double seconds, std::string& error) {
    if (!attached) {
        error = "no clock hook attached";
        return false;
    }
    aheadNanoseconds.fetch_add(static_cast<std::int64_t>(seconds * 1e9));
    return true;
}

}  // namespace kmap::standin
