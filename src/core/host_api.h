#pragma once
// The host's C interface: 17 entry points bound by export name from the host module.
// Every pointer is null until bindHost() has run; callers test optional entries for null.
// Written only during process attach (under the loader lock); read from any thread after.

#include <cstdint>

namespace kmap {

using ScriptEntry = void (*)();
// Only key, wasDownBefore and isUpNow are read by the plug-in.
using KeyboardHandler = void (*)(uint32_t key, uint16_t repeats, uint8_t scanCode,
                                 int32_t isExtended, int32_t isWithAlt, int32_t wasDownBefore,
                                 int32_t isUpNow);

struct HostApi {
    void (*scriptRegister)(void* module, ScriptEntry entry) = nullptr;
    void (*scriptUnregister)(void* module) = nullptr;
    void (*scriptWait)(uint32_t milliseconds) = nullptr;
    void (*nativeInit)(uint64_t hash) = nullptr;
    void (*nativePush64)(uint64_t word) = nullptr;
    uint64_t* (*nativeCall)() = nullptr;
    int32_t (*nativeExists)(uint64_t hash) = nullptr;
    void (*keyboardHandlerRegister)(KeyboardHandler handler) = nullptr;
    void (*keyboardHandlerUnregister)(KeyboardHandler handler) = nullptr;
    void (*blockGameInput)(int32_t block) = nullptr;
    void* (*getPadState)() = nullptr;
    int32_t (*gameInView)() = nullptr;
    void (*showNotification)(const char* text) = nullptr;
    void (*logLine)(const char* line) = nullptr;
    uint32_t (*getHookVersion)() = nullptr;
    uint32_t (*getGameVersion)() = nullptr;
    uint64_t (*getGameBase)() = nullptr;
};

// The process-wide record.
HostApi& hostApi();

}  // namespace kmap
