#pragma once

// Small Win32 helpers the stand-in game's window files share.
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
