#include <windows.h>

#include <d2d1_1.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "game/clock_hook.h"
#include "game/composition.h"
#include "game/device_hooks.h"
#include "game/import_patch_win.h"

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

std::uint64_t pixelHash(const void* pixels, std::size_t bytes) {
    const auto* words = static_cast<const std::uint64_t*>(pixels);
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < bytes / sizeof *words; ++i) {
        hash = (hash ^ words[i]) * 0x100000001b3ULL;
    }
    return hash;
}

// A hash of the pixels of the bitmap selected into `dc` (0 when it is not a DIB section).
std::uint64_t pictureHash(HDC dc) {
    DIBSECTION dib{};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (!bitmap || GetObjectW(bitmap, sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits) {
        return 0;
    }
    return pixelHash(dib.dsBm.bmBits,
                     static_cast<std::size_t>(dib.dsBm.bmWidthBytes) * dib.dsBm.bmHeight);
}

void countShownFrame(std::uint64_t hash) {
    const std::uint64_t frame = shownFrames.fetch_add(1) + 1;
    if (hash != 0 && hash == lastPictureHash) {
        lastRepeatFrame.store(frame);
    }
    lastPictureHash = hash;
}

BOOL WINAPI hookedUpdateLayeredWindowIndirect(HWND window, const UPDATELAYEREDWINDOWINFO* info) {
    const std::uint64_t hash = info && info->hdcSrc ? pictureHash(info->hdcSrc) : 0;
    const BOOL shown = originalUpdateLayeredWindowIndirect(window, info);
    if (shown) {
        countShownFrame(hash);
    }
    return shown;
}

UINT WINAPI hookedGetDpiForWindow(HWND window) {
    const unsigned dpi = reportedDpi.load();
    return dpi != 0 ? dpi : originalGetDpiForWindow(window);
}

}  // namespace

bool attachDeviceHooks(void* module, std::string& error) {
    const auto plugin = static_cast<HMODULE>(module);
    std::lock_guard lock(patchMutex());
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
    std::lock_guard lock(patchMutex());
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
    removeCompositionDevices();  // a removed device shows at present too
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
    std::lock_guard lock(patchMutex());
    if (!replaceImport(static_cast<HMODULE>(module), "user32.dll", "UpdateLayeredWindowIndirect",
                       reinterpret_cast<void*>(&hookedUpdateLayeredWindowIndirect),
                       originalUpdateLayeredWindowIndirect, error)) {
        return false;
    }
    counterAttached = true;
    return true;
}

void noteFrameShown(const void* pixels, std::size_t bytes) {
    if (counterAttached.load()) {
        countShownFrame(pixelHash(pixels, bytes));
    }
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
    std::lock_guard lock(patchMutex());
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
