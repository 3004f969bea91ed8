#pragma once

// Small Win32 helpers the stand-in game's window files share. The window search is the
// stand-in's own and not the plug-in's listing of top-level windows (src/overlay): the stand-in
// watches the plug-in from outside and must not rely on the code it checks.
//
// Thread use: any.

#include <windows.h>

#include <string>

namespace kmap::standin {

// UTF-8 to UTF-16 (the Windows API's wide text).
std::wstring wide(const std::string& text);

// "CALL failed: CODE" with GetLastError's code.
std::string lastError(const char* call);

// The first top-level window of process `pid` in z-order that is visible (when
// `visibleOnly`) and of class `className` (when not null); null when there is none.
HWND findProcessWindow(DWORD pid, const wchar_t* className, bool visibleOnly);

}  // namespace kmap::standin
