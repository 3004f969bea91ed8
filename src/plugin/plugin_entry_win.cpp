// The DLL entry point. It only forwards to the plug-in's attach and detach steps.
#include <windows.h>

#include "core/plugin.h"
#include "plugin/script_main.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        kmap::processAttach(instance, kmap::scriptMain);
    } else if (reason == DLL_PROCESS_DETACH) {
        kmap::processDetach(reserved == nullptr);
    }
    return TRUE;
}
