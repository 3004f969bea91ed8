#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/process_end.h"

namespace kmap::standin {

namespace {

// True when this process is a Wine process on a Linux kernel.
bool underWineOnLinux() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) {
        return false;
    }
    using HostVersion = void(__cdecl*)(const char** sysname, const char** release);
    auto hostVersion = reinterpret_cast<HostVersion>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_host_version")));
    if (!hostVersion) {
        return false;
    }
    const char* sysname = nullptr;
    const char* release = nullptr;
    hostVersion(&sysname, &release);
    return sysname && std::strcmp(sysname, "Linux") == 0;
}

}  // namespace

void endProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (underWineOnLinux()) {
        // Wine's own process end kills the other threads one by one, and now and then its
        // thread teardown crashes when one of them is busy (a Direct3D device still starting,
        // a library being loaded): the run then ends with SIGSEGV after the scenario passed.
        // The kernel's exit_group ends every thread at once; the wine server cleans up after
        // the process as after any client that went away.
        asm volatile("syscall"
                     :
                     : "a"(231LL), "D"(static_cast<long long>(code))
                     : "rcx", "r11", "memory");
    }
    // Elsewhere at once as well: the ordinary process exit with the plug-in loaded does not
    // return under Wine.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    std::_Exit(code);
}

}  // namespace kmap::standin
