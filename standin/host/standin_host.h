#pragma once
// The stand-in script-hook host: a shared library (ViceHook.dll / libViceHook.so) that exports
// the host's 17 entry points for the plug-in, and this control API for the program that plays
// the game (the stand-in game, the end-to-end checks).
//
// What the plug-in sees: script registration and a script thread whose scriptWait(0) returns
// once per frame that the driver runs; natives dispatched by hash to handlers the driver
// installs; keyboard events delivered to the registered callbacks; log lines and notifications
// collected. Every call of an entry point is recorded.
//
// Threads: every function here may be called from any thread. Native handlers run on the script
// thread (inside nativeCall), keyboard callbacks on the thread that sends the key, sinks on the
// thread of the plug-in call; none of them runs with the host's lock held, so they may call
// back into this API.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#if defined(VICEHOOK_BUILD)
#define VICEHOOK_API __declspec(dllexport)
#else
#define VICEHOOK_API __declspec(dllimport)
#endif
#else
#define VICEHOOK_API __attribute__((visibility("default")))
#endif

namespace kmap::standin::host {

// --- entry points -----------------------------------------------------------------------------

// The 17 export names, in the host's documented order (the host's own list, kept apart from
// the plug-in's so that the two check each other).
VICEHOOK_API const std::vector<std::string>& entryNames();

// Removes an export from the host's symbol table, so that a lookup by name (GetProcAddress,
// dlsym) no longer finds it. Takes effect for lookups made afterwards: call it before the
// plug-in is loaded. False for a name that is not one of the 17 (or is already gone). The
// environment variable VICEHOOK_LACK (comma-separated names) does the same when the host
// library is loaded.
VICEHOOK_API bool lackEntry(std::string_view name);

// --- records ----------------------------------------------------------------------------------

struct Record {
    std::string entry;            // the entry point called: "scriptRegister", "nativeCall", ...
    uint64_t value = 0;           // its argument: module handle, callback address, native hash,
                                  // blockGameInput argument, key code ("keyEvent")
    std::vector<uint64_t> words;  // "nativeCall": the words pushed since nativeInit
    std::string text;             // "logLine", "showNotification": the UTF-8 text
};

// Recorded entries: scriptRegister, scriptUnregister, keyboardHandlerRegister,
// keyboardHandlerUnregister, nativeCall (with its hash and pushed words), nativeExists,
// blockGameInput, showNotification, logLine, getGameVersion, getGameBase; and "keyEvent" for
// every key delivered. scriptWait is counted (scriptWaitCount), not recorded.
VICEHOOK_API std::vector<Record> records();
VICEHOOK_API std::vector<Record> records(std::string_view entry);
VICEHOOK_API size_t recordCount(std::string_view entry);
VICEHOOK_API void clearRecords();
// Native calls and existence checks are recorded unless switched off (a long run makes many).
VICEHOOK_API void setRecordNatives(bool record);

// Called for every log line / notification, in addition to the record. Empty: none.
VICEHOOK_API void setLogSink(std::function<void(const std::string& line)> sink);
VICEHOOK_API void setNotificationSink(std::function<void(const std::string& text)> sink);

// --- natives ----------------------------------------------------------------------------------

// One native call as the handler sees it.
struct NativeCall {
    uint64_t hash = 0;
    std::vector<uint64_t> words;  // as pushed, in order
    // The result storage that nativeCall hands out; zero-filled before the handler runs.
    alignas(16) unsigned char result[32] = {};
    bool nullResult = false;  // set to make nativeCall return a null pointer

    uint64_t word(size_t index) const { return index < words.size() ? words[index] : 0; }
    uint32_t u32(size_t index) const { return static_cast<uint32_t>(word(index)); }
    // The float in the low (high = false) or high half of a word.
    float f32(size_t index, bool high = false) const {
        const uint32_t bits = static_cast<uint32_t>(high ? word(index) >> 32 : word(index));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // An address argument.
    template <typename T>
    T* pointer(size_t index) const {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(word(index)));
    }
    template <typename T>
    void setResult(const T& value) {
        static_assert(sizeof(T) <= sizeof result, "results are at most 32 bytes");
        std::memcpy(result, &value, sizeof value);
    }
};

using NativeHandler = std::function<void(NativeCall& call)>;

// Installs (replaces) the handler for a hash; an empty handler removes it. A call of a hash
// without a handler is recorded and gets a null result.
VICEHOOK_API void installNative(uint64_t hash, NativeHandler handler);
VICEHOOK_API void clearNatives();
// nativeExists answers `exists(hash)`; without one (the default) it answers whether a handler
// is installed.
VICEHOOK_API void setNativeExists(std::function<bool(uint64_t hash)> exists);

// --- game values ------------------------------------------------------------------------------

VICEHOOK_API void setGameVersion(uint32_t build);  // getGameVersion; default 0
VICEHOOK_API void setGameBase(uint64_t base);      // getGameBase; default 0

// --- script and frames ------------------------------------------------------------------------

enum class ScriptState {
    None,        // no script registered
    Registered,  // registered, no frame run yet
    Waiting,     // inside scriptWait, waiting for the next frame
    Running,     // running a tick
    Returned,    // the script entry returned
};

VICEHOOK_API ScriptState scriptState();
// The module handle passed to scriptRegister (null when none is registered).
VICEHOOK_API void* scriptModule();

// Runs one host frame: the first frame starts the script thread and runs the entry up to its
// first scriptWait; every later frame lets the pending scriptWait(0) return and waits until the
// script waits again or returns. False when no script is registered, it has returned, or the
// tick did not end within `timeout` (then the tick goes on by itself).
VICEHOOK_API bool runFrame(std::chrono::milliseconds timeout = std::chrono::seconds(10));
VICEHOOK_API uint64_t frameCount();
VICEHOOK_API uint64_t scriptWaitCount();

// --- keyboard ---------------------------------------------------------------------------------

VICEHOOK_API size_t keyboardHandlerCount();
// Delivers one key event to every registered callback. A down event for a key that is already
// down is a repeat (wasDownBefore = 1); an up event has isUpNow = 1 and wasDownBefore = 1.
VICEHOOK_API void keyEvent(uint32_t key, bool down);
// A fresh press and its release.
VICEHOOK_API void pressKey(uint32_t key);

}  // namespace kmap::standin::host
