// The stand-in composition (composition.h). The objects follow the rules the plug-in meets on
// Windows where they matter to it: a composition swap chain needs a flip model, an explicit
// size and stretch scaling; its buffers cannot be resized while a reference to the back buffer
// is held; a window takes one composition target at a time; a tree change shows only after
// the device's Commit; a removed device fails Present. Everything else it could ask for and
// does not is answered E_NOTIMPL. The file is long because each COM interface the plug-in
// holds needs its whole method table; the objects only make sense together, so they stay in one
// file.

#include <windows.h>

#include <d3d11.h>
#include <dcomp.h>
#include <dxgi1_3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "game/com_object_win.h"
#include "game/composition.h"
#include "game/device_hooks.h"
#include "game/import_patch_win.h"

// MinGW-w64's dcomp.h names these two interfaces' ids without declaring them for __uuidof.
__CRT_UUID_DECL(IDCompositionVisual, 0x4d93059d, 0x097b, 0x4651, 0x9a, 0x60, 0xf0, 0xf2, 0x51, 0x16,
                0xe2, 0xf3)
__CRT_UUID_DECL(IDCompositionTarget, 0xeacdd04c, 0x117e, 0x4e17, 0x88, 0xf4, 0xd1, 0xb1, 0x2b, 0x0e,
                0x3d, 0x89)

namespace kmap::standin {

namespace {

constexpr HRESULT kWindowAlreadyComposed = static_cast<HRESULT>(0x88980800);
constexpr UINT kWaitable = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;

std::atomic<int> liveDevices{0};
std::atomic<int> liveTargets{0};
std::atomic<int> liveVisuals{0};
std::atomic<int> liveSwapChains{0};
std::atomic<std::uint64_t> createdObjects{0};

class SwapChain;
class Visual;
class Target;
class Device;

// The composition tree: every live target, visual and swap chain. Recursive, as a release
// under it may end an object that takes it again.
std::recursive_mutex treeMutex;
std::vector<SwapChain*> swapChains;
std::vector<Visual*> visuals;
std::vector<Target*> targets;

template <typename T>
void forget(std::vector<T*>& list, T* object) {
    std::lock_guard lock(treeMutex);
    std::erase(list, object);
}

template <typename T>
bool holds(const std::vector<T*>& list, const IUnknown* object) {
    for (const T* entry : list) {
        if (static_cast<const IUnknown*>(entry) == object) {
            return true;
        }
    }
    return false;
}

// Whether `description` is one a composition swap chain can be made with.
bool validDescription(const DXGI_SWAP_CHAIN_DESC1& d) {
    const bool format = d.Format == DXGI_FORMAT_B8G8R8A8_UNORM ||
                        d.Format == DXGI_FORMAT_R8G8B8A8_UNORM ||
                        d.Format == DXGI_FORMAT_R16G16B16A16_FLOAT;
    const bool flip = d.SwapEffect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL ||
                      d.SwapEffect == DXGI_SWAP_EFFECT_FLIP_DISCARD;
    return d.Width > 0 && d.Height > 0 && format && flip && d.BufferCount >= 2 &&
           d.BufferCount <= DXGI_MAX_SWAP_CHAIN_BUFFERS && d.SampleDesc.Count == 1 &&
           d.Scaling == DXGI_SCALING_STRETCH && !d.Stereo;
}

void waitForVerticalBlank(UINT intervals) {
    using namespace std::chrono;
    const nanoseconds period(16'666'667);  // a 60 Hz display
    const nanoseconds now = steady_clock::now().time_since_epoch();
    std::this_thread::sleep_for((now / period + intervals) * period - now);
}

class SwapChain final : public ComObject<IDXGISwapChain2, IDXGISwapChain1, IDXGISwapChain,
                                         IDXGIDeviceSubObject, IDXGIObject> {
public:
    SwapChain(IDXGIFactory2* factory, ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC1& d)
        : ComObject(liveSwapChains, createdObjects), factory_(factory), device_(device), desc_(d) {
        factory_->AddRef();
        device_->AddRef();
        device_->GetImmediateContext(&context_);
        if ((desc_.Flags & kWaitable) != 0) {
            frameLatency_ = CreateSemaphoreW(nullptr, 1, DXGI_MAX_SWAP_CHAIN_BUFFERS, nullptr);
        }
        std::lock_guard lock(treeMutex);
        swapChains.push_back(this);
    }

    // False when the buffers cannot be made (the swap chain is then not handed out).
    bool createBuffers() {
        releaseBuffers();
        D3D11_TEXTURE2D_DESC texture = {};
        texture.Width = desc_.Width;
        texture.Height = desc_.Height;
        texture.MipLevels = 1;
        texture.ArraySize = 1;
        texture.Format = desc_.Format;
        texture.SampleDesc.Count = 1;
        texture.Usage = D3D11_USAGE_DEFAULT;
        texture.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
        if (FAILED(device_->CreateTexture2D(&texture, nullptr, &backBuffer_))) {
            return false;
        }
        texture.Usage = D3D11_USAGE_STAGING;
        texture.BindFlags = 0;
        texture.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        if (FAILED(device_->CreateTexture2D(&texture, nullptr, &readback_))) {
            return false;
        }
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = static_cast<LONG>(desc_.Width);
        info.bmiHeader.biHeight = -static_cast<LONG>(desc_.Height);  // top-down, as the texture
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        memoryDc_ = CreateCompatibleDC(nullptr);
        picture_ = CreateDIBSection(memoryDc_, &info, DIB_RGB_COLORS, &pixels_, nullptr, 0);
        if (memoryDc_ == nullptr || picture_ == nullptr || pixels_ == nullptr) {
            return false;
        }
        previous_ = SelectObject(memoryDc_, picture_);
        return true;
    }

    void remove() { removed_ = true; }

    // Shows the picture in the window of one target.
    void showIn(HWND window) {
        SIZE size = {static_cast<LONG>(desc_.Width), static_cast<LONG>(desc_.Height)};
        POINT origin = {0, 0};
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        // A composed window shows its visual whatever its layered attributes (the plug-in sets
        // full opacity so that its click-through style takes effect); UpdateLayeredWindow
        // refuses a window that has them, and taking the style off and on again drops them.
        if (GetLayeredWindowAttributes(window, nullptr, nullptr, nullptr)) {
            const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
            SetWindowLongPtrW(window, GWL_EXSTYLE, style & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
            SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
        }
        if (UpdateLayeredWindow(window, nullptr, nullptr, &size, memoryDc_, &origin, 0, &blend,
                                ULW_ALPHA)) {
            noteFrameShown(pixels_, static_cast<std::size_t>(desc_.Width) * desc_.Height * 4);
        }
    }

    // IDXGIObject
    NOT_OFFERED(SetPrivateData, REFGUID, UINT, const void*)
    NOT_OFFERED(SetPrivateDataInterface, REFGUID, const IUnknown*)
    NOT_OFFERED(GetPrivateData, REFGUID, UINT*, void*)
    HRESULT STDMETHODCALLTYPE GetParent(REFIID iid, void** parent) override {
        return factory_->QueryInterface(iid, parent);
    }
    // IDXGIDeviceSubObject
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID iid, void** device) override {
        return device_->QueryInterface(iid, device);
    }

    // IDXGISwapChain
    HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override;
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID iid, void** surface) override {
        if (surface == nullptr) {
            return E_POINTER;
        }
        *surface = nullptr;
        if (index >= desc_.BufferCount) {
            return DXGI_ERROR_INVALID_CALL;
        }
        // Buffer 0 is always the one drawn next; the stand-in hands out no other.
        return index == 0 ? backBuffer_->QueryInterface(iid, surface) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL, IDXGIOutput*) override {
        return DXGI_ERROR_INVALID_CALL;  // a composition swap chain has no full screen
    }
    HRESULT STDMETHODCALLTYPE GetFullscreenState(BOOL* fullscreen, IDXGIOutput** output) override {
        if (fullscreen != nullptr) {
            *fullscreen = FALSE;
        }
        if (output != nullptr) {
            *output = nullptr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SWAP_CHAIN_DESC* d) override {
        if (d == nullptr) {
            return E_POINTER;
        }
        *d = {};
        d->BufferDesc.Width = desc_.Width;
        d->BufferDesc.Height = desc_.Height;
        d->BufferDesc.Format = desc_.Format;
        d->SampleDesc = desc_.SampleDesc;
        d->BufferUsage = desc_.BufferUsage;
        d->BufferCount = desc_.BufferCount;
        d->Windowed = TRUE;
        d->SwapEffect = desc_.SwapEffect;
        d->Flags = desc_.Flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format,
                                            UINT flags) override {
        if (removed_) {
            return DXGI_ERROR_DEVICE_REMOVED;
        }
        if (backBufferHeld() || ((flags ^ desc_.Flags) & kWaitable) != 0) {
            return DXGI_ERROR_INVALID_CALL;
        }
        DXGI_SWAP_CHAIN_DESC1 wanted = desc_;
        wanted.BufferCount = count != 0 ? count : desc_.BufferCount;
        wanted.Width = width;  // no window to take a size from: 0 is refused
        wanted.Height = height;
        wanted.Format = format != DXGI_FORMAT_UNKNOWN ? format : desc_.Format;
        wanted.Flags = flags;
        if (!validDescription(wanted)) {
            return DXGI_ERROR_INVALID_CALL;
        }
        desc_ = wanted;
        return createBuffers() ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE ResizeTarget(const DXGI_MODE_DESC*) override {
        return DXGI_ERROR_INVALID_CALL;
    }
    NOT_OFFERED(GetContainingOutput, IDXGIOutput**)
    NOT_OFFERED(GetFrameStatistics, DXGI_FRAME_STATISTICS*)
    HRESULT STDMETHODCALLTYPE GetLastPresentCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = presents_;
        return S_OK;
    }

    // IDXGISwapChain1
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* d) override {
        if (d == nullptr) {
            return E_POINTER;
        }
        *d = desc_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFullscreenDesc(DXGI_SWAP_CHAIN_FULLSCREEN_DESC*) override {
        return DXGI_ERROR_INVALID_CALL;
    }
    HRESULT STDMETHODCALLTYPE GetHwnd(HWND*) override { return DXGI_ERROR_INVALID_CALL; }
    HRESULT STDMETHODCALLTYPE GetCoreWindow(REFIID, void**) override {
        return DXGI_ERROR_INVALID_CALL;
    }
    HRESULT STDMETHODCALLTYPE Present1(UINT syncInterval, UINT flags,
                                       const DXGI_PRESENT_PARAMETERS*) override {
        return Present(syncInterval, flags);
    }
    BOOL STDMETHODCALLTYPE IsTemporaryMonoSupported() override { return FALSE; }
    HRESULT STDMETHODCALLTYPE GetRestrictToOutput(IDXGIOutput** output) override {
        if (output == nullptr) {
            return E_POINTER;
        }
        *output = nullptr;
        return S_OK;
    }
    NOT_OFFERED(SetBackgroundColor, const DXGI_RGBA*)
    NOT_OFFERED(GetBackgroundColor, DXGI_RGBA*)
    NOT_OFFERED(SetRotation, DXGI_MODE_ROTATION)
    NOT_OFFERED(GetRotation, DXGI_MODE_ROTATION*)

    // IDXGISwapChain2
    NOT_OFFERED(SetSourceSize, UINT, UINT)
    NOT_OFFERED(GetSourceSize, UINT*, UINT*)
    HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT latency) override {
        if (frameLatency_ == nullptr || latency < 1 || latency > DXGI_MAX_SWAP_CHAIN_BUFFERS) {
            return DXGI_ERROR_INVALID_CALL;
        }
        maximumLatency_ = latency;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMaximumFrameLatency(UINT* latency) override {
        if (frameLatency_ == nullptr || latency == nullptr) {
            return DXGI_ERROR_INVALID_CALL;
        }
        *latency = maximumLatency_;
        return S_OK;
    }
    HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() override {
        // The caller closes the handle it gets.
        HANDLE copy = nullptr;
        if (frameLatency_ != nullptr) {
            DuplicateHandle(GetCurrentProcess(), frameLatency_, GetCurrentProcess(), &copy, 0,
                            FALSE, DUPLICATE_SAME_ACCESS);
        }
        return copy;
    }
    NOT_OFFERED(SetMatrixTransform, const DXGI_MATRIX_3X2_F*)
    NOT_OFFERED(GetMatrixTransform, DXGI_MATRIX_3X2_F*)

private:
    ~SwapChain() override {
        forget(swapChains, this);
        releaseBuffers();
        if (frameLatency_ != nullptr) {
            CloseHandle(frameLatency_);
        }
        context_->Release();
        device_->Release();
        factory_->Release();
    }

    // A reference to the back buffer besides the swap chain's own (a target bitmap on it).
    bool backBufferHeld() {
        backBuffer_->AddRef();
        return backBuffer_->Release() > 1;
    }

    // The back buffer's pixels into the picture; false when they cannot be read.
    bool copyPicture() {
        context_->CopyResource(readback_, backBuffer_);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        if (FAILED(context_->Map(readback_, 0, D3D11_MAP_READ, 0, &mapped))) {
            return false;
        }
        const std::size_t row = static_cast<std::size_t>(desc_.Width) * 4;
        for (UINT y = 0; y < desc_.Height; ++y) {
            std::memcpy(static_cast<BYTE*>(pixels_) + y * row,
                        static_cast<const BYTE*>(mapped.pData) + y * mapped.RowPitch, row);
        }
        context_->Unmap(readback_, 0);
        return true;
    }

    void releaseBuffers() {
        if (memoryDc_ != nullptr) {
            if (previous_ != nullptr) {
                SelectObject(memoryDc_, previous_);
            }
            DeleteDC(memoryDc_);
        }
        if (picture_ != nullptr) {
            DeleteObject(picture_);
        }
        memoryDc_ = nullptr;
        picture_ = nullptr;
        previous_ = nullptr;
        pixels_ = nullptr;
        if (readback_ != nullptr) {
            readback_->Release();
            readback_ = nullptr;
        }
        if (backBuffer_ != nullptr) {
            backBuffer_->Release();
            backBuffer_ = nullptr;
        }
    }

    IDXGIFactory2* factory_;
    ID3D11Device* device_;
    ID3D11DeviceContext* context_ = nullptr;
    DXGI_SWAP_CHAIN_DESC1 desc_;
    ID3D11Texture2D* backBuffer_ = nullptr;
    ID3D11Texture2D* readback_ = nullptr;
    HDC memoryDc_ = nullptr;
    HBITMAP picture_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    void* pixels_ = nullptr;
    HANDLE frameLatency_ = nullptr;
    UINT maximumLatency_ = 1;
    UINT presents_ = 0;
    std::atomic<bool> removed_{false};
};

class Device final : public ComObject<IDCompositionDevice> {
public:
    explicit Device(IDXGIDevice* dxgiDevice)
        : ComObject(liveDevices, createdObjects), dxgiDevice_(dxgiDevice) {
        if (dxgiDevice_ != nullptr) {
            dxgiDevice_->AddRef();
        }
    }

    HRESULT STDMETHODCALLTYPE Commit() override;
    HRESULT STDMETHODCALLTYPE WaitForCommitCompletion() override { return S_OK; }
    NOT_OFFERED(GetFrameStatistics, DCOMPOSITION_FRAME_STATISTICS*)
    HRESULT STDMETHODCALLTYPE CreateTargetForHwnd(HWND window, BOOL topmost,
                                                  IDCompositionTarget** target) override;
    HRESULT STDMETHODCALLTYPE CreateVisual(IDCompositionVisual** visual) override;
    NOT_OFFERED(CreateSurface, UINT, UINT, DXGI_FORMAT, DXGI_ALPHA_MODE, IDCompositionSurface**)
    NOT_OFFERED(CreateVirtualSurface, UINT, UINT, DXGI_FORMAT, DXGI_ALPHA_MODE,
                IDCompositionVirtualSurface**)
    NOT_OFFERED(CreateSurfaceFromHandle, HANDLE, IUnknown**)
    NOT_OFFERED(CreateSurfaceFromHwnd, HWND, IUnknown**)
    NOT_OFFERED(CreateTranslateTransform, IDCompositionTranslateTransform**)
    NOT_OFFERED(CreateScaleTransform, IDCompositionScaleTransform**)
    NOT_OFFERED(CreateRotateTransform, IDCompositionRotateTransform**)
    NOT_OFFERED(CreateSkewTransform, IDCompositionSkewTransform**)
    NOT_OFFERED(CreateMatrixTransform, IDCompositionMatrixTransform**)
    NOT_OFFERED(CreateTransformGroup, IDCompositionTransform**, UINT, IDCompositionTransform**)
    NOT_OFFERED(CreateTranslateTransform3D, IDCompositionTranslateTransform3D**)
    NOT_OFFERED(CreateScaleTransform3D, IDCompositionScaleTransform3D**)
    NOT_OFFERED(CreateRotateTransform3D, IDCompositionRotateTransform3D**)
    NOT_OFFERED(CreateMatrixTransform3D, IDCompositionMatrixTransform3D**)
    NOT_OFFERED(CreateTransform3DGroup, IDCompositionTransform3D**, UINT,
                IDCompositionTransform3D**)
    NOT_OFFERED(CreateEffectGroup, IDCompositionEffectGroup**)
    NOT_OFFERED(CreateRectangleClip, IDCompositionRectangleClip**)
    NOT_OFFERED(CreateAnimation, IDCompositionAnimation**)
    HRESULT STDMETHODCALLTYPE CheckDeviceState(BOOL* valid) override {
        if (valid == nullptr) {
            return E_POINTER;
        }
        *valid = TRUE;
        return S_OK;
    }

private:
    ~Device() override {
        if (dxgiDevice_ != nullptr) {
            dxgiDevice_->Release();
        }
    }

    IDXGIDevice* dxgiDevice_;
};

class Visual final : public ComObject<IDCompositionVisual> {
public:
    explicit Visual(Device* device) : ComObject(liveVisuals, createdObjects), device_(device) {
        device_->AddRef();
        std::lock_guard lock(treeMutex);
        visuals.push_back(this);
    }

    const Device* device() const { return device_; }
    const SwapChain* shownContent() const { return content_.shown(); }
    void commit(std::vector<IUnknown*>& later) { content_.commit(later); }

    HRESULT STDMETHODCALLTYPE SetContent(IUnknown* content) override {
        std::vector<IUnknown*> later;
        {
            std::lock_guard lock(treeMutex);
            SwapChain* swapChain = nullptr;
            if (content != nullptr) {
                IDXGISwapChain1* asked = nullptr;
                if (FAILED(content->QueryInterface(__uuidof(IDXGISwapChain1),
                                                   reinterpret_cast<void**>(&asked)))) {
                    return E_INVALIDARG;
                }
                asked->Release();  // the caller's reference keeps it
                if (!holds(swapChains, asked)) {
                    return E_INVALIDARG;  // only swap chains of the stand-in are shown
                }
                swapChain = static_cast<SwapChain*>(asked);
            }
            content_.set(swapChain, later);
        }
        releaseAll(later);
        return S_OK;
    }

    NOT_OFFERED(SetOffsetX, IDCompositionAnimation*)
    NOT_OFFERED(SetOffsetX, float)
    NOT_OFFERED(SetOffsetY, IDCompositionAnimation*)
    NOT_OFFERED(SetOffsetY, float)
    NOT_OFFERED(SetTransform, IDCompositionTransform*)
    NOT_OFFERED(SetTransform, const D2D_MATRIX_3X2_F&)
    NOT_OFFERED(SetTransformParent, IDCompositionVisual*)
    NOT_OFFERED(SetEffect, IDCompositionEffect*)
    NOT_OFFERED(SetBitmapInterpolationMode, DCOMPOSITION_BITMAP_INTERPOLATION_MODE)
    NOT_OFFERED(SetBorderMode, DCOMPOSITION_BORDER_MODE)
    NOT_OFFERED(SetClip, IDCompositionClip*)
    NOT_OFFERED(SetClip, const D2D_RECT_F&)
    NOT_OFFERED(AddVisual, IDCompositionVisual*, BOOL, IDCompositionVisual*)
    NOT_OFFERED(RemoveVisual, IDCompositionVisual*)
    NOT_OFFERED(RemoveAllVisuals)
    NOT_OFFERED(SetCompositeMode, DCOMPOSITION_COMPOSITE_MODE)

private:
    ~Visual() override {
        forget(visuals, this);
        std::vector<IUnknown*> later;
        content_.clear(later);
        releaseAll(later);
        device_->Release();
    }

    Device* device_;
    CommittedReference<SwapChain> content_;
};

class Target final : public ComObject<IDCompositionTarget> {
public:
    Target(Device* device, HWND window)
        : ComObject(liveTargets, createdObjects), device_(device), window_(window) {
        device_->AddRef();
        std::lock_guard lock(treeMutex);
        targets.push_back(this);
    }

    HWND window() const { return window_; }
    const Device* device() const { return device_; }
    const Visual* shownRoot() const { return root_.shown(); }
    void commit(std::vector<IUnknown*>& later) { root_.commit(later); }

    HRESULT STDMETHODCALLTYPE SetRoot(IDCompositionVisual* root) override {
        std::vector<IUnknown*> later;
        {
            std::lock_guard lock(treeMutex);
            Visual* visual = nullptr;
            if (root != nullptr) {
                if (!holds(visuals, root)) {
                    return E_INVALIDARG;
                }
                visual = static_cast<Visual*>(root);
                if (visual->device() != device_) {
                    return E_INVALIDARG;  // a visual of another device
                }
            }
            root_.set(visual, later);
        }
        releaseAll(later);
        return S_OK;
    }

private:
    ~Target() override {
        forget(targets, this);
        std::vector<IUnknown*> later;
        root_.clear(later);
        releaseAll(later);
        device_->Release();
    }

    Device* device_;
    HWND window_;
    CommittedReference<Visual> root_;
};

#undef NOT_OFFERED

HRESULT STDMETHODCALLTYPE SwapChain::Present(UINT syncInterval, UINT flags) {
    if (removed_) {
        return DXGI_ERROR_DEVICE_REMOVED;
    }
    if (syncInterval > 4) {
        return DXGI_ERROR_INVALID_CALL;
    }
    if ((flags & DXGI_PRESENT_TEST) != 0) {
        return S_OK;
    }
    ++presents_;
    if (copyPicture()) {
        std::lock_guard lock(treeMutex);
        for (Target* target : targets) {
            const Visual* root = target->shownRoot();
            if (root != nullptr && root->shownContent() == this) {
                showIn(target->window());
            }
        }
    }
    if (syncInterval > 0) {
        waitForVerticalBlank(syncInterval);
    }
    if (frameLatency_ != nullptr) {
        ReleaseSemaphore(frameLatency_, 1, nullptr);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Device::Commit() {
    std::vector<IUnknown*> later;
    {
        std::lock_guard lock(treeMutex);
        for (Target* target : targets) {
            if (target->device() == this) {
                target->commit(later);
            }
        }
        for (Visual* visual : visuals) {
            if (visual->device() == this) {
                visual->commit(later);
            }
        }
    }
    releaseAll(later);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Device::CreateTargetForHwnd(HWND window, BOOL,
                                                      IDCompositionTarget** target) {
    if (target == nullptr) {
        return E_POINTER;
    }
    *target = nullptr;
    if (!IsWindow(window)) {
        return E_INVALIDARG;
    }
    std::lock_guard lock(treeMutex);
    for (const Target* other : targets) {
        if (other->window() == window) {
            return kWindowAlreadyComposed;
        }
    }
    // Under Wine a picture with per-pixel alpha reaches the screen only through a layered
    // window, which needs a redirection surface.
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    SetWindowLongPtrW(window, GWL_EXSTYLE,
                      (style | WS_EX_LAYERED) & ~static_cast<LONG_PTR>(WS_EX_NOREDIRECTIONBITMAP));
    Target* made = new (std::nothrow) Target(this, window);
    if (made == nullptr) {
        return E_OUTOFMEMORY;
    }
    *target = made;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Device::CreateVisual(IDCompositionVisual** visual) {
    if (visual == nullptr) {
        return E_POINTER;
    }
    *visual = new (std::nothrow) Visual(this);
    return *visual != nullptr ? S_OK : E_OUTOFMEMORY;
}

// --- the plug-in's entries into the composition ---------------------------------------------

using CreateD3dDeviceFn = HRESULT(WINAPI*)(IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT,
                                           const D3D_FEATURE_LEVEL*, UINT, UINT, ID3D11Device**,
                                           D3D_FEATURE_LEVEL*, ID3D11DeviceContext**);
using CreateSwapChainFn = HRESULT(STDMETHODCALLTYPE*)(IDXGIFactory2*, IUnknown*,
                                                      const DXGI_SWAP_CHAIN_DESC1*, IDXGIOutput*,
                                                      IDXGISwapChain1**);
CreateD3dDeviceFn originalCreateD3dDevice = nullptr;
CreateSwapChainFn originalCreateSwapChain = nullptr;  // kept, never called
using CreateCompositionFn = HRESULT(WINAPI*)(IDXGIDevice*, REFIID, void**);
CreateCompositionFn originalCreateComposition = nullptr;  // kept, never called

HRESULT STDMETHODCALLTYPE standinCreateSwapChain(IDXGIFactory2* factory, IUnknown* device,
                                                 const DXGI_SWAP_CHAIN_DESC1* description,
                                                 IDXGIOutput*, IDXGISwapChain1** swapChain) {
    if (swapChain == nullptr || description == nullptr || device == nullptr) {
        return DXGI_ERROR_INVALID_CALL;
    }
    *swapChain = nullptr;
    if (!validDescription(*description)) {
        return DXGI_ERROR_INVALID_CALL;
    }
    ID3D11Device* d3dDevice = nullptr;
    if (FAILED(
            device->QueryInterface(__uuidof(ID3D11Device), reinterpret_cast<void**>(&d3dDevice)))) {
        return DXGI_ERROR_INVALID_CALL;
    }
    SwapChain* made = new (std::nothrow) SwapChain(factory, d3dDevice, *description);
    d3dDevice->Release();
    if (made == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (!made->createBuffers()) {
        made->Release();
        return E_OUTOFMEMORY;
    }
    *swapChain = made;
    return S_OK;
}

// The factory behind `device` answers CreateSwapChainForComposition with the stand-in's.
void standInForFactory(ID3D11Device* device) {
    IDXGIDevice* dxgiDevice = nullptr;
    IDXGIAdapter* adapter = nullptr;
    IDXGIFactory2* factory = nullptr;
    if (SUCCEEDED(
            device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgiDevice))) &&
        SUCCEEDED(dxgiDevice->GetAdapter(&adapter)) &&
        SUCCEEDED(
            adapter->GetParent(__uuidof(IDXGIFactory2), reinterpret_cast<void**>(&factory)))) {
        replaceSlot(factory, slotOf(&IDXGIFactory2::CreateSwapChainForComposition),
                    reinterpret_cast<void*>(&standinCreateSwapChain), originalCreateSwapChain);
    }
    for (IUnknown* object : {static_cast<IUnknown*>(factory), static_cast<IUnknown*>(adapter),
                             static_cast<IUnknown*>(dxgiDevice)}) {
        if (object != nullptr) {
            object->Release();
        }
    }
}

HRESULT WINAPI hookedCreateD3dDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver,
                                     HMODULE software, UINT flags, const D3D_FEATURE_LEVEL* levels,
                                     UINT levelCount, UINT sdk, ID3D11Device** device,
                                     D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context) {
    const HRESULT result = originalCreateD3dDevice(adapter, driver, software, flags, levels,
                                                   levelCount, sdk, device, level, context);
    if (SUCCEEDED(result) && device != nullptr && *device != nullptr) {
        standInForFactory(*device);
    }
    return result;
}

HRESULT WINAPI standinCreateComposition(IDXGIDevice* dxgiDevice, REFIID iid, void** device) {
    if (device == nullptr) {
        return E_POINTER;
    }
    *device = nullptr;
    Device* made = new (std::nothrow) Device(dxgiDevice);
    if (made == nullptr) {
        return E_OUTOFMEMORY;
    }
    const HRESULT result = made->QueryInterface(iid, device);
    made->Release();
    return result;
}

}  // namespace

bool attachComposition(void* module, std::string& error) {
    const auto plugin = static_cast<HMODULE>(module);
    std::lock_guard lock(patchMutex());
    return replaceImport(plugin, "d3d11.dll", "D3D11CreateDevice",
                         reinterpret_cast<void*>(&hookedCreateD3dDevice), originalCreateD3dDevice,
                         error) &&
           replaceImport(plugin, "dcomp.dll", "DCompositionCreateDevice",
                         reinterpret_cast<void*>(&standinCreateComposition),
                         originalCreateComposition, error);
}

void removeCompositionDevices() {
    std::lock_guard lock(treeMutex);
    for (SwapChain* swapChain : swapChains) {
        swapChain->remove();
    }
}

CompositionObjects compositionObjects() {
    CompositionObjects objects;
    objects.devices = liveDevices.load();
    objects.targets = liveTargets.load();
    objects.visuals = liveVisuals.load();
    objects.swapChains = liveSwapChains.load();
    objects.created = createdObjects.load();
    return objects;
}

}  // namespace kmap::standin
