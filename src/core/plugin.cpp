#include "core/plugin.h"

#include <atomic>

#include "core/fault_barrier.h"
#include "core/game_bridge.h"
#include "core/host_module.h"
#include "core/keyboard.h"
#include "core/log.h"
#include "platform/debug_output.h"
#include "platform/module.h"

namespace kmap {

namespace {

std::atomic<void*> theModule{nullptr};
std::atomic<bool> hostBound{false};
std::atomic<bool> scriptRegistered{false};
std::atomic<OverlayStopHook> overlayStopHook{nullptr};
std::atomic<ScriptEntry> scriptEntryOfAttach{nullptr};
// The host's script thread inside the script entry: the unload cannot unmap the code under it.
std::atomic<int> scriptsRunning{0};

template <typename Entry>
void bindEntry(Entry& entry, size_t index, HostSymbolLookup lookup, void* context) {
    entry = reinterpret_cast<Entry>(lookup(context, kHostEntryNames[index]));
}

void* lookupInModule(void* module, const char* name) {
    return platform::findSymbol(module, name);
}

bool isSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// Length of the root that is never dropped: "/" or "\", "C:\" or "C:/"; 0 for none.
size_t rootLength(std::u16string_view path) {
    if (!path.empty() && isSeparator(path[0])) {
        return 1;
    }
    if (path.size() >= 3 && path[1] == u':' && isSeparator(path[2])) {
        return 3;
    }
    return 0;
}

}  // namespace

HostApi resolveHostApi(HostSymbolLookup lookup, void* context) {
    HostApi api;
    bindEntry(api.scriptRegister, 0, lookup, context);
    bindEntry(api.scriptUnregister, 1, lookup, context);
    bindEntry(api.scriptWait, 2, lookup, context);
    bindEntry(api.nativeInit, 3, lookup, context);
    bindEntry(api.nativePush64, 4, lookup, context);
    bindEntry(api.nativeCall, 5, lookup, context);
    bindEntry(api.nativeExists, 6, lookup, context);
    bindEntry(api.keyboardHandlerRegister, 7, lookup, context);
    bindEntry(api.keyboardHandlerUnregister, 8, lookup, context);
    bindEntry(api.blockGameInput, 9, lookup, context);
    bindEntry(api.getPadState, 10, lookup, context);
    bindEntry(api.gameInView, 11, lookup, context);
    bindEntry(api.showNotification, 12, lookup, context);
    bindEntry(api.logLine, 13, lookup, context);
    bindEntry(api.getHookVersion, 14, lookup, context);
    bindEntry(api.getGameVersion, 15, lookup, context);
    bindEntry(api.getGameBase, 16, lookup, context);
    return api;
}

bool hasRequiredEntries(const HostApi& api) {
    return api.scriptRegister != nullptr && api.scriptWait != nullptr &&
           api.nativeInit != nullptr && api.nativeCall != nullptr;
}

bool bindHost() {
    if (hostBound.load()) {
        return true;
    }
    platform::ModuleHandle host = nullptr;
    for (const char16_t* name : hostModuleNames()) {
        host = platform::findLoadedModule(name);
        if (host != nullptr) {
            break;
        }
    }
    if (host == nullptr) {
        return false;
    }
    hostApi() = resolveHostApi(lookupInModule, host);
    const bool bound = hasRequiredEntries(hostApi());
    hostBound.store(bound);
    return bound;
}

namespace {

// What the host runs: the script entry, counted.
void runScriptEntry() {
    scriptsRunning.fetch_add(1);
    if (ScriptEntry entry = scriptEntryOfAttach.load()) {
        entry();
    }
    scriptsRunning.fetch_sub(1);
}

void attachToHost(void* module, ScriptEntry scriptEntry) {
    if (!bindHost()) {
        platform::debugOutput(kHostMissingLine);
        platform::debugOutput("\n");
        return;
    }
    const HostApi& host = hostApi();
    if (host.keyboardHandlerRegister != nullptr) {
        host.keyboardHandlerRegister(keyboardCallback);
    }
    scriptEntryOfAttach.store(scriptEntry);
    host.scriptRegister(module, runScriptEntry);
    scriptRegistered.store(true);
}

void detachFromHost() {
    if (scriptRegistered.exchange(false)) {
        const HostApi& host = hostApi();
        if (host.keyboardHandlerUnregister != nullptr) {
            host.keyboardHandlerUnregister(keyboardCallback);
        }
        if (host.scriptUnregister != nullptr) {
            host.scriptUnregister(theModule.load());
        }
    }
    // The host's unregistration has given the script its last return and waited for it.
    bool stopped = scriptsRunning.load() == 0;
    if (OverlayStopHook stop = overlayStopHook.load()) {
        stopped = stop() && stopped;
    }
    if (!stopped) {
        // The notification comes after the unload was decided; taking a reference now is what
        // leaves the image in place (the loader unmaps only what no reference holds).
        platform::keepModuleLoaded(theModule.load());
        logMessage("%s", kUnloadKeptLine);
    } else {
        gameBridge().releaseHeldValues();
    }
}

}  // namespace

void processAttach(void* module, ScriptEntry scriptEntry) {
    theModule.store(module);
    // An unload takes the imported libraries' references with it before the detach runs: a
    // thread inside one of them (creating a device) must not lose it.
    platform::keepImportsLoaded(module);
    attachLogToHost();
    runGuarded("the plug-in's start", [module, scriptEntry] { attachToHost(module, scriptEntry); });
}

void processDetach(bool reservedIsNull) {
    gameBridge().quit.store(true);
    // When the process is ending, every other thread is already gone, possibly inside the host
    // holding one of its locks: a call into the host here could wait forever and hang the game
    // on exit. The registrations end with the process anyway.
    if (!reservedIsNull) {
        return;
    }
    runGuarded("the plug-in's unload", detachFromHost);
    detachLogFromHost();
}

void* pluginModule() {
    return theModule.load();
}

void setOverlayStopHook(OverlayStopHook hook) {
    overlayStopHook.store(hook);
}

std::u16string pluginFolderBeside(std::u16string_view moduleFileName) {
    const size_t root = rootLength(moduleFileName);
    size_t end = moduleFileName.size();
    while (end > root && !isSeparator(moduleFileName[end - 1])) {
        --end;
    }
    while (end > root && isSeparator(moduleFileName[end - 1])) {
        --end;
    }
    std::u16string folder(moduleFileName.substr(0, end));
    if (!folder.empty() && !isSeparator(folder.back())) {
        folder += folder.find(u'\\') != std::u16string::npos ? u'\\' : u'/';
    }
    folder += u"KarvonaMap";
    return folder;
}

std::filesystem::path pluginFolder(void* module) {
    std::u16string name = platform::moduleFileName(module);
    if (name.empty()) {
        name = platform::currentDirectory();
    }
    return std::filesystem::path(pluginFolderBeside(name));
}

}  // namespace kmap
