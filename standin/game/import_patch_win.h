#pragma once

// Pointing a loaded module's imports and a COM object's method-table slots at the stand-in's
// replacements (device_hooks_win.cpp, composition_win.cpp).
//
// Thread use: any thread; callers hold patchMutex() around the replacements.

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>

namespace kmap::standin {

// Held while a slot or an import is replaced.
std::mutex& patchMutex();

// Writes `value` to `where` in a page that may be read-only. False when the page cannot be
// made writable.
bool writePointer(void** where, void* value);

// The import address table entry of `function` from `library` in `module`, or null.
void** importSlot(HMODULE module, const char* library, const char* function);

// The method-table slot of a virtual member function (the Itanium C++ ABI, which MinGW's g++
// uses: a pointer to a virtual member holds 1 + the slot's byte offset).
template <typename Member>
std::size_t slotOf(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t raw[2];
    std::memcpy(raw, &member, sizeof raw);
    return static_cast<std::size_t>(raw[0] - 1) / sizeof(void*);
}

// Points `slot` of `object`'s method table at `replacement`, keeping the first original. The
// objects of one kind share one method table, so this covers every later object of that kind.
// Takes patchMutex() itself.
template <typename Fn>
void replaceSlot(void* object, std::size_t slot, void* replacement, Fn& original) {
    void** table = *static_cast<void***>(object);
    std::lock_guard lock(patchMutex());
    if (table[slot] == replacement) {
        return;
    }
    if (!original) {
        original = reinterpret_cast<Fn>(table[slot]);
    }
    writePointer(&table[slot], replacement);
}

// Points the import of `function` from `library` at `replacement`, keeping the original.
// The caller holds patchMutex().
template <typename Fn>
bool replaceImport(HMODULE module, const char* library, const char* function, void* replacement,
                   Fn& original, std::string& error) {
    void** slot = importSlot(module, library, function);
    if (!slot) {
        error = std::string("the plug-in does not import ") + function + " from " + library;
        return false;
    }
    if (*slot != replacement) {
        original = reinterpret_cast<Fn>(*slot);
        if (!writePointer(slot, replacement)) {
            error = "VirtualProtect failed on the plug-in's import table";
            return false;
        }
    }
    return true;
}

}  // namespace kmap::standin
