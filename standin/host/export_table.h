#pragma once
// The host library's own export table: the names of its 17 entry points, and hiding one of them
// from lookups by name.

namespace kmap::standin::host {

// The entry points this host exports, by the names a plug-in looks them up under, in the
// host's documented order. Written here from the host's side and not taken from any plug-in,
// so that a plug-in that misspells one finds nothing under that name.
inline constexpr const char* kEntryNames[17] = {
    "scriptRegister",
    "scriptUnregister",
    "scriptWait",
    "nativeInit",
    "nativePush64",
    "nativeCall",
    "nativeExists",
    "keyboardHandlerRegister",
    "keyboardHandlerUnregister",
    "blockGameInput",
    "getPadState",
    "gameInView",
    "showNotification",
    "logLine",
    "getHookVersion",
    "getGameVersion",
    "getGameBase",
};

// Makes `name` unfindable by GetProcAddress / dlsym on this library. False when it is not found.
bool hideOwnExport(const char* name);

}  // namespace kmap::standin::host
