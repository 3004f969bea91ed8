// The stand-in host: its state, the 17 exported entry points and the control API.
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/host_api.h"
#include "host/export_table.h"
#include "host/standin_host.h"

namespace kmap::standin::host {

namespace {

struct HostState {
    std::mutex mutex;
    std::condition_variable changed;

    // script
    void* module = nullptr;
    ScriptEntry entry = nullptr;
    ScriptState state = ScriptState::None;
    std::thread::id scriptThreadId;
    uint64_t grantedFrames = 0;  // frames the driver has started
    uint64_t takenFrames = 0;    // frames the script thread has begun
    uint64_t frames = 0;
    uint64_t scriptWaits = 0;
    bool unregistered = false;

    // keyboard
    std::vector<KeyboardHandler> keyboardHandlers;
    std::map<uint32_t, bool> keysDown;

    // natives: the call being built on the script thread
    std::unordered_map<uint64_t, NativeHandler> natives;
    std::function<bool(uint64_t)> exists;
    uint64_t pendingHash = 0;
    std::vector<uint64_t> pendingWords;
    alignas(16) unsigned char result[32] = {};

    uint32_t gameVersion = 0;
    uint64_t gameBase = 0;

    std::vector<Record> records;
    bool recordNatives = true;
    std::function<void(const std::string&)> logSink;
    std::function<void(const std::string&)> notificationSink;
};

// Never destroyed: the script thread may outlive every static destructor.
HostState& host() {
    static HostState* state = new HostState;
    return *state;
}

void record(HostState& h, std::string entry, uint64_t value = 0, std::string text = {}) {
    Record r;
    r.entry = std::move(entry);
    r.value = value;
    r.text = std::move(text);
    h.records.push_back(std::move(r));
}

uint64_t addressOf(const void* p) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

template <typename Function>
uint64_t addressOfFunction(Function f) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(f));
}

void scriptThreadMain(ScriptEntry entry) {
    entry();
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    h.state = ScriptState::Returned;
    h.changed.notify_all();
}

// Applies VICEHOOK_LACK when the library is loaded, before any plug-in can look at it.
struct LackFromEnvironment {
    LackFromEnvironment() {
        const char* list = std::getenv("VICEHOOK_LACK");
        if (list == nullptr) {
            return;
        }
        std::string_view rest(list);
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            lackEntry(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
};
const LackFromEnvironment lackFromEnvironment;

// --- the entry points' work -------------------------------------------------------------------

void doScriptRegister(void* module, ScriptEntry entry) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    record(h, "scriptRegister", addressOf(module));
    h.module = module;
    h.entry = entry;
    h.unregistered = false;
    h.state = ScriptState::Registered;
    h.changed.notify_all();
}

void doScriptUnregister(void* module) {
    HostState& h = host();
    std::unique_lock lock(h.mutex);
    record(h, "scriptUnregister", addressOf(module));
    if (module != h.module || h.entry == nullptr) {
        return;
    }
    h.entry = nullptr;
    h.module = nullptr;
    h.unregistered = true;
    // A script parked in scriptWait gets one last return, so that it can see its quit flag and
    // leave; the wait is bounded because this runs inside the plug-in's unload.
    h.changed.notify_all();
    if (h.state == ScriptState::Waiting || h.state == ScriptState::Running) {
        h.changed.wait_for(lock, std::chrono::seconds(2),
                           [&h] { return h.state == ScriptState::Returned; });
    }
    if (h.state != ScriptState::Returned) {
        h.state = ScriptState::None;
    }
}

void doScriptWait() {
    HostState& h = host();
    std::unique_lock lock(h.mutex);
    ++h.scriptWaits;
    if (std::this_thread::get_id() != h.scriptThreadId) {
        return;  // not the script thread: nothing to pace
    }
    if (h.unregistered) {
        // After the last return the script is never resumed: the plug-in may be gone.
        h.changed.wait(lock, [] { return false; });
    }
    const uint64_t seen = h.grantedFrames;
    h.state = ScriptState::Waiting;
    h.changed.notify_all();
    h.changed.wait(lock, [&h, seen] { return h.grantedFrames != seen || h.unregistered; });
    h.takenFrames = h.grantedFrames;
    h.state = ScriptState::Running;
    h.changed.notify_all();
}

void doNativeInit(uint64_t hash) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    h.pendingHash = hash;
    h.pendingWords.clear();
}

void doNativePush64(uint64_t word) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    h.pendingWords.push_back(word);
}

uint64_t* doNativeCall() {
    HostState& h = host();
    NativeCall call;
    NativeHandler handler;
    {
        std::lock_guard lock(h.mutex);
        call.hash = h.pendingHash;
        call.words = h.pendingWords;
        if (h.recordNatives) {
            Record r;
            r.entry = "nativeCall";
            r.value = call.hash;
            r.words = call.words;
            h.records.push_back(std::move(r));
        }
        const auto found = h.natives.find(call.hash);
        if (found != h.natives.end()) {
            handler = found->second;
        }
    }
    if (!handler) {
        return nullptr;
    }
    handler(call);
    if (call.nullResult) {
        return nullptr;
    }
    std::lock_guard lock(h.mutex);
    std::memcpy(h.result, call.result, sizeof h.result);
    return reinterpret_cast<uint64_t*>(h.result);
}

int32_t doNativeExists(uint64_t hash) {
    HostState& h = host();
    std::function<bool(uint64_t)> exists;
    {
        std::lock_guard lock(h.mutex);
        if (h.recordNatives) {
            record(h, "nativeExists", hash);
        }
        if (!h.exists) {
            return h.natives.count(hash) != 0 ? 1 : 0;
        }
        exists = h.exists;
    }
    return exists(hash) ? 1 : 0;
}

void doKeyboardRegister(KeyboardHandler handler) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    record(h, "keyboardHandlerRegister", addressOfFunction(handler));
    h.keyboardHandlers.push_back(handler);
}

void doKeyboardUnregister(KeyboardHandler handler) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    record(h, "keyboardHandlerUnregister", addressOfFunction(handler));
    std::erase(h.keyboardHandlers, handler);
}

void doText(const char* entry, const char* text,
            std::function<void(const std::string&)> HostState::*sink) {
    HostState& h = host();
    const std::string line = text != nullptr ? text : "";
    std::function<void(const std::string&)> call;
    {
        std::lock_guard lock(h.mutex);
        record(h, entry, 0, line);
        call = h.*sink;
    }
    if (call) {
        call(line);
    }
}

}  // namespace

// --- control API ------------------------------------------------------------------------------

const std::vector<std::string>& entryNames() {
    static const std::vector<std::string> names(std::begin(kEntryNames), std::end(kEntryNames));
    return names;
}

bool lackEntry(std::string_view name) {
    const std::vector<std::string>& names = entryNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        return false;
    }
    return hideOwnExport(std::string(name).c_str());
}

std::vector<Record> records() {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    return h.records;
}

std::vector<Record> records(std::string_view entry) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    std::vector<Record> selected;
    for (const Record& r : h.records) {
        if (r.entry == entry) {
            selected.push_back(r);
        }
    }
    return selected;
}

size_t recordCount(std::string_view entry) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    return static_cast<size_t>(std::count_if(
        h.records.begin(), h.records.end(), [entry](const Record& r) { return r.entry == entry; }));
}

void clearRecords() {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    h.records.clear();
}

void setRecordNatives(bool recordThem) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    h.recordNatives = recordThem;
}

void setLogSink(std::function<void(const std::string&)> sink) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    h.logSink = std::move(sink);
}

void setNotificationSink(std::function<void(const std::string&)> sink) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    h.notificationSink = std::move(sink);
}

void installNative(uint64_t hash, NativeHandler handler) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    if (handler) {
        h.natives[hash] = std::move(handler);
    } else {
        h.natives.erase(hash);
    }
}

void clearNatives() {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    h.natives.clear();
}

void setNativeExists(std::function<bool(uint64_t)> exists) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    h.exists = std::move(exists);
}

void setGameVersion(uint32_t build) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    h.gameVersion = build;
}

void setGameBase(uint64_t base) {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    h.gameBase = base;
}

ScriptState scriptState() {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    return h.state;
}

void* scriptModule() {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    return h.module;
}

bool runFrame(std::chrono::milliseconds timeout) {
    HostState& h = host();
    std::unique_lock lock(h.mutex);
    if (h.entry == nullptr) {
        return false;
    }
    if (h.state == ScriptState::Registered) {
        h.state = ScriptState::Running;
        std::thread script(scriptThreadMain, h.entry);
        h.scriptThreadId = script.get_id();
        script.detach();
    } else if (h.state == ScriptState::Waiting) {
        ++h.grantedFrames;
        h.changed.notify_all();
    } else {
        return false;
    }
    // The tick is over when the script has taken this frame and waits again, or has returned.
    const bool ended = h.changed.wait_for(lock, timeout, [&h] {
        return h.state == ScriptState::Returned ||
               (h.state == ScriptState::Waiting && h.takenFrames == h.grantedFrames);
    });
    ++h.frames;
    return ended;
}

uint64_t frameCount() {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    return h.frames;
}

uint64_t scriptWaitCount() {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    return h.scriptWaits;
}

size_t keyboardHandlerCount() {
    HostState& h = host();
    std::lock_guard lock(h.mutex);
    return h.keyboardHandlers.size();
}

void keyEvent(uint32_t key, bool down) {
    HostState& h = host();
    std::vector<KeyboardHandler> handlers;
    int32_t wasDownBefore = 0;
    {
        std::lock_guard lock(h.mutex);
        bool& isDown = h.keysDown[key];
        wasDownBefore = isDown ? 1 : 0;
        if (!down) {
            wasDownBefore = 1;
        }
        isDown = down;
        record(h, "keyEvent", key, down ? "down" : "up");
        handlers = h.keyboardHandlers;
    }
    for (KeyboardHandler handler : handlers) {
        handler(key, 1, 0, 0, 0, wasDownBefore, down ? 0 : 1);
    }
}

void pressKey(uint32_t key) {
    keyEvent(key, true);
    keyEvent(key, false);
}

}  // namespace kmap::standin::host

// --- the exports ------------------------------------------------------------------------------

namespace host = kmap::standin::host;

#if defined(_WIN32)
#define VICEHOOK_ENTRY extern "C" __declspec(dllexport)
#else
#define VICEHOOK_ENTRY extern "C" __attribute__((visibility("default")))
#endif

VICEHOOK_ENTRY void scriptRegister(void* module, kmap::ScriptEntry entry) {
    host::doScriptRegister(module, entry);
}
VICEHOOK_ENTRY void scriptUnregister(void* module) {
    host::doScriptUnregister(module);
}
VICEHOOK_ENTRY void scriptWait(uint32_t) {
    host::doScriptWait();
}
VICEHOOK_ENTRY void nativeInit(uint64_t hash) {
    host::doNativeInit(hash);
}
VICEHOOK_ENTRY void nativePush64(uint64_t word) {
    host::doNativePush64(word);
}
VICEHOOK_ENTRY uint64_t* nativeCall() {
    return host::doNativeCall();
}
VICEHOOK_ENTRY int32_t nativeExists(uint64_t hash) {
    return host::doNativeExists(hash);
}
VICEHOOK_ENTRY void keyboardHandlerRegister(kmap::KeyboardHandler handler) {
    host::doKeyboardRegister(handler);
}
VICEHOOK_ENTRY void keyboardHandlerUnregister(kmap::KeyboardHandler handler) {
    host::doKeyboardUnregister(handler);
}
VICEHOOK_ENTRY void blockGameInput(int32_t block) {
    host::HostState& h = host::host();
    std::lock_guard lock(h.mutex);
    host::record(h, "blockGameInput", static_cast<uint64_t>(static_cast<uint32_t>(block)));
}
VICEHOOK_ENTRY void* getPadState() {
    return nullptr;
}
VICEHOOK_ENTRY int32_t gameInView() {
    return 1;
}
VICEHOOK_ENTRY void showNotification(const char* text) {
    host::doText("showNotification", text, &host::HostState::notificationSink);
}
VICEHOOK_ENTRY void logLine(const char* line) {
    host::doText("logLine", line, &host::HostState::logSink);
}
VICEHOOK_ENTRY uint32_t getHookVersion() {
    return 0x0100;
}
VICEHOOK_ENTRY uint32_t getGameVersion() {
    host::HostState& h = host::host();
    std::lock_guard lock(h.mutex);
    host::record(h, "getGameVersion", h.gameVersion);
    return h.gameVersion;
}
VICEHOOK_ENTRY uint64_t getGameBase() {
    host::HostState& h = host::host();
    std::lock_guard lock(h.mutex);
    host::record(h, "getGameBase", h.gameBase);
    return h.gameBase;
}
