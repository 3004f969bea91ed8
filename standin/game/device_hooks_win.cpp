#include <windows.h>

#include <d2d1_1.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "clock_hook.h"
#include "device_hooks.h"

namespace kmap::standin {

namespace {

using CreateFactoryFn = HRESULT(WINAPI*)(D2D1_FACTORY_TYPE, REFIID, const D2D1_FACTORY_OPTIONS*,
                                         void**);
using CreateDeviceFn = HRESULT(STDMETHODCALLTYPE*)(ID2D1Factory1*, IDXGIDevice*, ID2D1Device**);
using CreateContextFn = HRESULT(STDMETHODCALLTYPE*)(ID2D1Device*, D2D1_DEVICE_CONTEXT_OPTIONS,
                                                    ID2D1DeviceContext**);
using EndDrawFn = HRESULT(STDMETHODCALLTYPE*)(ID2D1RenderTarget*, D2D1_TAG*, D2D1_TAG*);
using GetDpiFn = UINT(WINAPI*)(HWND);
using UpdateLayeredFn = BOOL(WINAPI*)(HWND, const UPDATELAYEREDWINDOWINFO*);

// The originals, each taken once before its slot is replaced. Direct2D's objects of one kind
// share one method table, so replacing a slot once covers every later object of that kind.
std::mutex patchMutex;
CreateFactoryFn originalCreateFactory = nullptr;
CreateDeviceFn originalCreateDevice = nullptr;
CreateContextFn originalCreateContext = nullptr;
EndDrawFn originalEndDraw = nullptr;
GetDpiFn originalGetDpiForWindow = nullptr;
UpdateLayeredFn originalUpdateLayeredWindowIndirect = nullptr;
bool attached = false;
std::atomic<bool> counterAttached{false};
std::atomic<std::uint64_t> shownFrames{0};
std::atomic<std::uint64_t> lastRepeatFrame{0};
std::uint64_t lastPictureHash = 0;  // the overlay thread's only

std::atomic<std::uint64_t> contextsCreated{0};
std::atomic<int> lossesPending{0};
std::atomic<unsigned> reportedDpi{0};  // 0: the system's own reading
std::atomic<unsigned> drawDelayMs{0};

// The method-table slot of a virtual member function (the Itanium C++ ABI, which MinGW's g++
// uses: a pointer to a virtual member holds 1 + the slot's byte offset).
template <typename Member>
std::size_t slotOf(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t raw[2];
    std::memcpy(raw, &member, sizeof raw);
    return static_cast<std::size_t>(raw[0] - 1) / sizeof(void*);
}

bool writePointer(void** where, void* value) {
    DWORD old = 0;
    if (!VirtualProtect(where, sizeof(void*), PAGE_READWRITE, &old)) {
        return false;
    }
    *where = value;
    DWORD ignored = 0;
    VirtualProtect(where, sizeof(void*), old, &ignored);
    FlushInstructionCache(GetCurrentProcess(), where, sizeof(void*));
    return true;
}

// Points `slot` of `object`'s method table at `replacement`, keeping the first original.
template <typename Fn>
void replaceSlot(void* object, std::size_t slot, void* replacement, Fn& original) {
    void** table = *static_cast<void***>(object);
    std::lock_guard lock(patchMutex);
    if (table[slot] == replacement) {
        return;
    }
    if (!original) {
        original = reinterpret_cast<Fn>(table[slot]);
    }
    writePointer(&table[slot], replacement);
}

HRESULT STDMETHODCALLTYPE hookedEndDraw(ID2D1RenderTarget* self, D2D1_TAG* tag1, D2D1_TAG* tag2) {
    if (const unsigned delay = drawDelayMs.load()) {
        Sleep(delay);
    }
    const HRESULT result = originalEndDraw(self, tag1, tag2);
    int pending = lossesPending.load();
    while (pending > 0 && !lossesPending.compare_exchange_weak(pending, pending - 1)) {
    }
    return pending > 0 ? static_cast<HRESULT>(D2DERR_RECREATE_TARGET) : result;
}

HRESULT STDMETHODCALLTYPE hookedCreateContext(ID2D1Device* self,
                                              D2D1_DEVICE_CONTEXT_OPTIONS options,
                                              ID2D1DeviceContext** context) {
    const HRESULT result = originalCreateContext(self, options, context);
    if (SUCCEEDED(result) && context && *context) {
        replaceSlot(
            *context,
            slotOf(
                static_cast<HRESULT (STDMETHODCALLTYPE ID2D1RenderTarget::*)(D2D1_TAG*, D2D1_TAG*)>(
                    &ID2D1RenderTarget::EndDraw)),
            reinterpret_cast<void*>(&hookedEndDraw), originalEndDraw);
        contextsCreated.fetch_add(1);
    }
    return result;
}

HRESULT STDMETHODCALLTYPE hookedCreateDevice(ID2D1Factory1* self, IDXGIDevice* dxgiDevice,
                                             ID2D1Device** device) {
    const HRESULT result = originalCreateDevice(self, dxgiDevice, device);
    if (SUCCEEDED(result) && device && *device) {
        replaceSlot(*device,
                    slotOf(static_cast<HRESULT (STDMETHODCALLTYPE ID2D1Device::*)(
                               D2D1_DEVICE_CONTEXT_OPTIONS, ID2D1DeviceContext**)>(
                        &ID2D1Device::CreateDeviceContext)),
                    reinterpret_cast<void*>(&hookedCreateContext), originalCreateContext);
    }
    return result;
}

HRESULT WINAPI hookedCreateFactory(D2D1_FACTORY_TYPE type, REFIID iid,
                                   const D2D1_FACTORY_OPTIONS* options, void** factory) {
    const HRESULT result = originalCreateFactory(type, iid, options, factory);
    // Only the interface the plug-in asks for is known to have ID2D1Factory1's layout.
    if (SUCCEEDED(result) && factory && *factory && IsEqualIID(iid, __uuidof(ID2D1Factory1))) {
        replaceSlot(*factory,
                    slotOf(static_cast<HRESULT (STDMETHODCALLTYPE ID2D1Factory1::*)(
                               IDXGIDevice*, ID2D1Device**)>(&ID2D1Factory1::CreateDevice)),
                    reinterpret_cast<void*>(&hookedCreateDevice), originalCreateDevice);
    }
    return result;
}

// A hash of the pixels of the bitmap selected into `dc` (0 when it is not a DIB section).
std::uint64_t pictureHash(HDC dc) {
    DIBSECTION dib{};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (!bitmap || GetObjectW(bitmap, sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits) {
        return 0;
    }
    const auto* words = static_cast<const std::uint64_t*>(dib.dsBm.bmBits);
    const std::size_t count =
        static_cast<std::size_t>(dib.dsBm.bmWidthBytes) * dib.dsBm.bmHeight / sizeof *words;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < count; ++i) {
        hash = (hash ^ words[i]) * 0x100000001b3ULL;
    }
    return hash;
}

BOOL WINAPI hookedUpdateLayeredWindowIndirect(HWND window, const UPDATELAYEREDWINDOWINFO* info) {
    const std::uint64_t hash = info && info->hdcSrc ? pictureHash(info->hdcSrc) : 0;
    const BOOL shown = originalUpdateLayeredWindowIndirect(window, info);
    if (shown) {
        const std::uint64_t frame = shownFrames.fetch_add(1) + 1;
        if (hash != 0 && hash == lastPictureHash) {
            lastRepeatFrame.store(frame);
        }
        lastPictureHash = hash;
    }
    return shown;
}

UINT WINAPI hookedGetDpiForWindow(HWND window) {
    const unsigned dpi = reportedDpi.load();
    return dpi != 0 ? dpi : originalGetDpiForWindow(window);
}

// The import address table entry of `function` from `library` in `module`, or null.
void** importSlot(HMODULE module, const char* library, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) {
        return nullptr;
    }
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return nullptr;
    }
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), library) != 0) {
            continue;
        }
        const DWORD namesAt =
            entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + namesAt);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                return reinterpret_cast<void**>(&addresses->u1.Function);
            }
        }
    }
    return nullptr;
}

// Points the import of `function` from `library` at `replacement`, keeping the original.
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

}  // namespace

bool attachDeviceHooks(void* module, std::string& error) {
    const auto plugin = static_cast<HMODULE>(module);
    std::lock_guard lock(patchMutex);
    if (!replaceImport(plugin, "d2d1.dll", "D2D1CreateFactory",
                       reinterpret_cast<void*>(&hookedCreateFactory), originalCreateFactory,
                       error) ||
        !replaceImport(plugin, "user32.dll", "GetDpiForWindow",
                       reinterpret_cast<void*>(&hookedGetDpiForWindow), originalGetDpiForWindow,
                       error)) {
        return false;
    }
    attached = true;
    return true;
}

namespace {

bool hooksAttached(std::string& error) {
    std::lock_guard lock(patchMutex);
    if (!attached) {
        error = "no device hooks attached";
    }
    return attached;
}

}  // namespace

bool loseDevice(std::string& error) {
    if (!hooksAttached(error)) {
        return false;
    }
    lossesPending.fetch_add(1);
    return true;
}

bool reportDpi(unsigned dpi, std::string& error) {
    if (!hooksAttached(error)) {
        return false;
    }
    reportedDpi.store(dpi);
    return true;
}

bool slowDraw(unsigned milliseconds, std::string& error) {
    if (!hooksAttached(error)) {
        return false;
    }
    drawDelayMs.store(milliseconds);
    return true;
}

std::uint64_t deviceContextsCreated() {
    return contextsCreated.load();
}

bool attachPresentCounter(void* module, std::string& error) {
    std::lock_guard lock(patchMutex);
    if (!replaceImport(static_cast<HMODULE>(module), "user32.dll", "UpdateLayeredWindowIndirect",
                       reinterpret_cast<void*>(&hookedUpdateLayeredWindowIndirect),
                       originalUpdateLayeredWindowIndirect, error)) {
        return false;
    }
    counterAttached = true;
    return true;
}

bool presentCounterAttached() {
    return counterAttached.load();
}

ShownFrames framesShown() {
    ShownFrames frames;
    frames.lastRepeat = lastRepeatFrame.load();
    frames.count = shownFrames.load();
    return frames;
}

// --- the tick count (clock_hook.h) ------------------------------------------------------------
// Here for the import-table helpers above; it has nothing to do with the device.

namespace {

using TickCountFn = ULONGLONG(WINAPI*)();
TickCountFn originalGetTickCount64 = nullptr;
std::atomic<bool> clockAttached{false};
std::atomic<ULONGLONG> clockAheadMs{0};

ULONGLONG WINAPI hookedGetTickCount64() {
    return originalGetTickCount64() + clockAheadMs.load();
}

}  // namespace

bool attachClockHook(void* module, std::string& error) {
    std::lock_guard lock(patchMutex);
    if (!replaceImport(static_cast<HMODULE>(module), "kernel32.dll", "GetTickCount64",
                       reinterpret_cast<void*>(&hookedGetTickCount64), originalGetTickCount64,
                       error)) {
        return false;
    }
    clockAttached = true;
    return true;
}

bool runClockAhead(double seconds, std::string& error) {
    if (!clockAttached) {
        error = "no clock hook attached";
        return false;
    }
    clockAheadMs.fetch_add(static_cast<ULONGLONG>(seconds * 1000.0));
    return true;
}

}  // namespace kmap::standin
