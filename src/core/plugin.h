#pragma once
// The plug-in's outer shell: process attach and detach, the binding of the host interface and
// the plug-in folder. The loader entries (DllMain on Windows, a constructor and destructor on
// Linux) only call processAttach and processDetach.
//
// Threads: processAttach and processDetach run under the loader lock; they start no thread and
// wait for none, except the bounded wait of the overlay stop hook on unload. A thread that does
// not stop within it keeps the module loaded (see processDetach).

#include <filesystem>
#include <string>
#include <string_view>

#include "core/host_api.h"

namespace kmap {

// The line written to the debugger output when the host cannot be bound (a line end follows).
inline constexpr const char* kHostMissingLine =
    "[KarvonaNativeMap] ViceHook.dll not found; plugin inactive.";

// The host's export names, in the order of the HostApi fields.
inline constexpr const char* kHostEntryNames[17] = {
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

// The script entry point registered with the host: the plug-in's composition root (src/plugin)
// passes it in, so this layer knows nothing of what the script does.
using ScriptEntry = void (*)();

// Stores the module handle, binds the host and registers the keyboard callback and
// `scriptEntry`. Without a usable host it writes kHostMissingLine to the debugger output and
// stays inert. Neither call throws: an error inside is logged and leaves the plug-in inert
// (core/fault_barrier.h).
void processAttach(void* module, ScriptEntry scriptEntry);

// Sets the bridge's quit flag. When the library is being unloaded (the loader's reserved
// argument is null) it also removes the host registrations made at attach (once) and calls the
// overlay stop hook; when the process is terminating it touches neither the host nor the overlay.
// On an unload, when the hook reports a thread that did not stop in time, or the script entry
// has not returned from the host's script thread, the module is kept loaded (the given-up thread
// would otherwise run on in unmapped code) and kUnloadKeptLine is logged. From the end of an
// unload on, the log goes to the debugger output, never to the host.
void processDetach(bool reservedIsNull);

// Logged when an unload keeps the module loaded.
inline constexpr const char* kUnloadKeptLine =
    "Unload: a thread of the plug-in did not stop in time; KarvonaNativeMap stays loaded and "
    "inactive until the game ends.";

// The module handle stored at attach (null before).
void* pluginModule();

// Finds the already loaded host module by name (nothing is loaded) and binds all 17 entries.
// True when the four required entries (scriptRegister, scriptWait, nativeInit, nativeCall) are
// there; once true, later calls return true without looking again.
bool bindHost();

// Resolves the 17 entries through `lookup` in table order, storing every result, null
// included. `lookup(context, name)` returns the entry's address or null.
using HostSymbolLookup = void* (*)(void* context, const char* name);
HostApi resolveHostApi(HostSymbolLookup lookup, void* context);

// Whether scriptRegister, scriptWait, nativeInit and nativeCall are all bound.
bool hasRequiredEntries(const HostApi& api);

// The "KarvonaMap" folder beside the plug-in module; beside the current directory when the
// module's file name cannot be read.
std::filesystem::path pluginFolder(void* module);

// The folder rule on its own: drops the last path component of `moduleFileName` and the
// separators ('\\' and '/') before it, keeping a root ("/", "C:\\"), and appends "KarvonaMap".
std::u16string pluginFolderBeside(std::u16string_view moduleFileName);

// Called by processDetach on unload to stop the overlay with the unload's bounded wait; true when
// every thread the overlay started has stopped, false when one was given up. The overlay
// installs it; until then nothing is called. Not thread-safe against a concurrent detach:
// install it before the overlay thread starts.
using OverlayStopHook = bool (*)();
void setOverlayStopHook(OverlayStopHook hook);

}  // namespace kmap
