#include <windows.h>

#include "host/check_support.h"

namespace kmap::standin::check {

namespace {

std::string* captured = nullptr;
void* handler = nullptr;

// OutputDebugStringA raises this exception for a debugger; a vectored handler sees it before
// the system's own handler swallows it.
LONG CALLBACK collectDebugString(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2 &&
        captured != nullptr) {
        const size_t length = static_cast<size_t>(record->ExceptionInformation[0]);
        const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        captured->append(text, length > 0 ? length - 1 : 0);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void* loadLibrary(const std::string& path) {
    return LoadLibraryA(path.c_str());
}

bool unloadLibrary(void* library) {
    return FreeLibrary(static_cast<HMODULE>(library)) != 0;
}

std::string loadError() {
    return "error " + std::to_string(GetLastError());
}

uintptr_t libraryBase(void* library) {
    return reinterpret_cast<uintptr_t>(library);
}

bool isModuleLoaded(const std::string& fileName) {
    return GetModuleHandleA(fileName.c_str()) != nullptr;
}

void startDebugCapture() {
    captured = new std::string;
    handler = AddVectoredExceptionHandler(1, collectDebugString);
}

std::string stopDebugCapture() {
    RemoveVectoredExceptionHandler(handler);
    handler = nullptr;
    std::string text = std::move(*captured);
    delete captured;
    captured = nullptr;
    return text;
}

}  // namespace kmap::standin::check
