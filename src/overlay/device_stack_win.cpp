// Direct3D 11, DXGI, DirectComposition and the Direct2D context: creation, resizing, release,
// and drawing one frame into it. Where a composition swap chain or DirectComposition is not
// available, the frame goes through a layered window instead (layered_present_win.cpp).

#include <windows.h>

#include <d2d1_1.h>
#include <d3d11.h>
#include <dcomp.h>
#include <dxgi1_3.h>

#include <algorithm>

#include "core/log.h"
#include "overlay/shell_state_win.h"

namespace kmap {

namespace {

constexpr UINT kWaitableFlag = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;

float acceptedDpi(HWND window) {
    const UINT reading = window != nullptr ? GetDpiForWindow(window) : 0;
    if (reading < 72 || reading > 384) {
        return 96.0f;
    }
    return static_cast<float>(reading);
}

bool createD3dDevice(OverlayShell& shell) {
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0};
    for (D3D_DRIVER_TYPE driver : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}) {
        const HRESULT result =
            D3D11CreateDevice(nullptr, driver, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels, 2,
                              D3D11_SDK_VERSION, &shell.d3dDevice, nullptr, &shell.d3dContext);
        if (SUCCEEDED(result)) {
            return true;
        }
        logFailedCall(driver == D3D_DRIVER_TYPE_HARDWARE ? "D3D11CreateDevice (hardware)"
                                                         : "D3D11CreateDevice (WARP)",
                      result);
        releaseCom(shell.d3dContext);
        releaseCom(shell.d3dDevice);
    }
    return false;
}

// WS_EX_TRANSPARENT passes the mouse to the windows beneath only for a layered window: a
// window that is not layered takes every click on its rectangle. Layered attributes at full
// opacity keep the composed content shown as it is.
void makeLayeredAtFullOpacity(HWND window) {
    if (window == nullptr) {
        return;
    }
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if ((style & WS_EX_LAYERED) == 0) {
        SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
    }
    if (!SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA)) {
        logFailedCall("SetLayeredWindowAttributes", static_cast<long>(GetLastError()));
    }
}

// The layered presentation draws with UpdateLayeredWindow, which refuses a window with layered
// attributes (left by a composition presentation before a rebuild): taking the style off
// drops them, and the layered presentation puts the style back.
void clearLayeredAttributes(HWND window) {
    if (window != nullptr && GetLayeredWindowAttributes(window, nullptr, nullptr, nullptr)) {
        const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
        SetWindowLongPtrW(window, GWL_EXSTYLE, style & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    }
}

// The composition swap chain, its frame-latency object and the DirectComposition tree.
// False when this system offers no composition presentation.
bool createComposition(OverlayShell& shell, IDXGIFactory2* factory) {
    DXGI_SWAP_CHAIN_DESC1 description = {};
    description.Width = static_cast<UINT>(shell.width);
    description.Height = static_cast<UINT>(shell.height);
    description.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    description.Stereo = FALSE;
    description.SampleDesc.Count = 1;
    description.SampleDesc.Quality = 0;
    description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    description.BufferCount = 2;
    description.Scaling = DXGI_SCALING_STRETCH;
    description.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    description.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED;
    description.Flags = kWaitableFlag;
    shell.swapChainFlags = kWaitableFlag;
    HRESULT result = factory->CreateSwapChainForComposition(shell.dxgiDevice, &description, nullptr,
                                                            &shell.swapChain);
    if (FAILED(result)) {
        logFailedCall("CreateSwapChainForComposition", result);
        shell.swapChainFlags = 0;
        description.Flags = 0;
        result = factory->CreateSwapChainForComposition(shell.dxgiDevice, &description, nullptr,
                                                        &shell.swapChain);
        if (FAILED(result)) {
            logFailedCall("CreateSwapChainForComposition", result);
            return false;
        }
    }
    if ((shell.swapChainFlags & kWaitableFlag) != 0) {
        IDXGISwapChain2* swapChain2 = nullptr;
        if (SUCCEEDED(shell.swapChain->QueryInterface(__uuidof(IDXGISwapChain2),
                                                      reinterpret_cast<void**>(&swapChain2)))) {
            swapChain2->SetMaximumFrameLatency(1);
            shell.frameLatencyWaitable = swapChain2->GetFrameLatencyWaitableObject();
            swapChain2->Release();
        }
    }
    result = DCompositionCreateDevice(shell.dxgiDevice, __uuidof(IDCompositionDevice),
                                      reinterpret_cast<void**>(&shell.compositionDevice));
    if (FAILED(result)) {
        logFailedCall("DCompositionCreateDevice", result);
        return false;
    }
    result = shell.compositionDevice->CreateTargetForHwnd(static_cast<HWND>(shell.window), TRUE,
                                                          &shell.compositionTarget);
    if (FAILED(result)) {
        logFailedCall("CreateTargetForHwnd", result);
        return false;
    }
    result = shell.compositionDevice->CreateVisual(&shell.compositionVisual);
    if (FAILED(result)) {
        logFailedCall("CreateVisual", result);
        return false;
    }
    shell.compositionVisual->SetContent(shell.swapChain);
    shell.compositionTarget->SetRoot(shell.compositionVisual);
    shell.compositionDevice->Commit();
    return true;
}

// Undoes a partly built composition presentation before the layered one takes over.
void dropComposition(OverlayShell& shell) {
    if (shell.frameLatencyWaitable != nullptr) {
        CloseHandle(static_cast<HANDLE>(shell.frameLatencyWaitable));
        shell.frameLatencyWaitable = nullptr;
    }
    shell.swapChainFlags = 0;
    releaseCom(shell.compositionVisual);
    releaseCom(shell.compositionTarget);
    releaseCom(shell.compositionDevice);
    releaseCom(shell.swapChain);
}

bool resizeCompositionTarget(OverlayShell& shell) {
    HRESULT result = shell.swapChain->ResizeBuffers(
        2, static_cast<UINT>(shell.width), static_cast<UINT>(shell.height),
        DXGI_FORMAT_B8G8R8A8_UNORM, shell.swapChainFlags);
    if (FAILED(result)) {
        logFailedCall("ResizeBuffers", result);
        return false;
    }
    IDXGISurface* surface = nullptr;
    result =
        shell.swapChain->GetBuffer(0, __uuidof(IDXGISurface), reinterpret_cast<void**>(&surface));
    if (FAILED(result)) {
        logFailedCall("GetBuffer", result);
        return false;
    }
    shell.dpi = acceptedDpi(static_cast<HWND>(shell.window));
    D2D1_BITMAP_PROPERTIES1 properties = {};
    properties.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    properties.dpiX = shell.dpi;
    properties.dpiY = shell.dpi;
    properties.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW;
    properties.colorContext = nullptr;
    result =
        shell.d2dContext->CreateBitmapFromDxgiSurface(surface, &properties, &shell.targetBitmap);
    surface->Release();
    if (FAILED(result)) {
        logFailedCall("CreateBitmapFromDxgiSurface", result);
        return false;
    }
    return true;
}

// The layered presentation drawn by the CPU renderer: a DIB section, the atlases as pixels and
// the text formats; no Direct3D or Direct2D device.
bool createCpuStack(OverlayShell& shell, const std::filesystem::path& dataFolder) {
    releaseCom(shell.dxgiDevice);
    releaseCom(shell.d3dContext);
    releaseCom(shell.d3dDevice);
    shell.cpuRendering = true;
    shell.dpi = acceptedDpi(static_cast<HWND>(shell.window));
    if (!createCpuLayeredTarget(shell)) {
        return false;
    }
    loadAtlasPixels(dataFolder, shell.atlasPixels);
    for (int atlas = 0; atlas < 2; ++atlas) {
        const PixelImage& image = shell.atlasPixels[atlas];
        shell.cpuRenderer.setAtlas(atlas, image.pixels.empty() ? nullptr : &image);
    }
    shell.renderer.createTextFormats();
    shell.textImages.clear();
    shell.textImages.renderer = &shell.renderer;
    return true;
}

}  // namespace

void shell::setLayeredDirect2d(OverlayShell& shell, bool direct2d) {
    shell.layeredDirect2d = direct2d;
}

double shell::displayRefreshHz(const OverlayShell&) {
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) &&
        mode.dmDisplayFrequency > 1) {
        return static_cast<double>(mode.dmDisplayFrequency);  // 0 and 1: the hardware default
    }
    return 60.0;
}

void logFailedCall(const char* call, long result) {
    logMessage("%s failed: 0x%08lX", call, static_cast<unsigned long>(result));
}

bool shell::createDevice(OverlayShell& shell, int width, int height,
                         const std::filesystem::path& dataFolder) {
    releaseDevice(shell);
    shell.dataFolder = dataFolder;
    shell.width = std::max(width, 64);
    shell.height = std::max(height, 64);
    if (!createD3dDevice(shell)) {
        return false;
    }
    HRESULT result = shell.d3dDevice->QueryInterface(__uuidof(IDXGIDevice),
                                                     reinterpret_cast<void**>(&shell.dxgiDevice));
    if (FAILED(result)) {
        logFailedCall("QueryInterface(IDXGIDevice)", result);
        return false;
    }
    IDXGIAdapter* adapter = nullptr;
    IDXGIFactory2* factory = nullptr;
    result = shell.dxgiDevice->GetAdapter(&adapter);
    if (SUCCEEDED(result)) {
        result = adapter->GetParent(__uuidof(IDXGIFactory2), reinterpret_cast<void**>(&factory));
    }
    auto releaseTemporaries = [&] {
        releaseCom(factory);
        releaseCom(adapter);
    };
    if (FAILED(result)) {
        logFailedCall("IDXGIAdapter::GetParent(IDXGIFactory2)", result);
        releaseTemporaries();
        return false;
    }
    if (createComposition(shell, factory)) {
        shell.presentation = Presentation::Composition;
        makeLayeredAtFullOpacity(static_cast<HWND>(shell.window));
    } else {
        dropComposition(shell);
        clearLayeredAttributes(static_cast<HWND>(shell.window));
        shell.presentation = Presentation::Layered;
        if (!shell.layeredDirect2d) {
            // The CPU renderer draws the layered frames: the device was needed only to ask
            // for a composition swap chain.
            releaseTemporaries();
            return createCpuStack(shell, dataFolder);
        }
    }

    D2D1_FACTORY_OPTIONS options = {};
    options.debugLevel = D2D1_DEBUG_LEVEL_NONE;
    result = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), &options,
                               reinterpret_cast<void**>(&shell.d2dFactory));
    if (SUCCEEDED(result)) {
        result = shell.d2dFactory->CreateDevice(shell.dxgiDevice, &shell.d2dDevice);
    }
    if (SUCCEEDED(result)) {
        result = shell.d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE,
                                                      &shell.d2dContext);
    }
    if (FAILED(result)) {
        logFailedCall("Direct2D device context creation", result);
        releaseTemporaries();
        return false;
    }
    if (!resizeTarget(shell, shell.width, shell.height)) {
        releaseTemporaries();
        return false;
    }
    shell.atlases.load(dataFolder, shell.d2dContext);
    shell.renderer.createResources(shell.d2dFactory, shell.d2dContext);
    releaseTemporaries();
    return true;
}

bool shell::resizeTarget(OverlayShell& shell, int width, int height) {
    const bool layered = shell.presentation == Presentation::Layered;
    if (layered && shell.cpuRendering) {
        shell.width = std::max(width, 64);
        shell.height = std::max(height, 64);
        shell.lastPresentedValid = false;
        shell.dpi = acceptedDpi(static_cast<HWND>(shell.window));
        return createCpuLayeredTarget(shell);
    }
    if ((!layered && shell.swapChain == nullptr) || shell.d2dContext == nullptr) {
        return false;
    }
    shell.width = std::max(width, 64);
    shell.height = std::max(height, 64);
    shell.lastPresentedValid = false;
    shell.d2dContext->SetTarget(nullptr);
    releaseCom(shell.targetBitmap);
    if (layered) {
        shell.dpi = acceptedDpi(static_cast<HWND>(shell.window));
        if (!createLayeredTarget(shell)) {
            return false;
        }
    } else if (!resizeCompositionTarget(shell)) {
        return false;
    }
    shell.d2dContext->SetTarget(shell.targetBitmap);
    shell.d2dContext->SetDpi(shell.dpi, shell.dpi);
    return true;
}

void shell::releaseDevice(OverlayShell& shell) {
    shell.textImages.clear();
    shell.textImages.renderer = nullptr;
    shell.renderer.releaseResources();
    shell.atlases.release();
    shell.cpuRenderer.setAtlas(0, nullptr);
    shell.cpuRenderer.setAtlas(1, nullptr);
    shell.atlasPixels[0] = PixelImage{};
    shell.atlasPixels[1] = PixelImage{};
    shell.cpuRendering = false;
    if (shell.frameLatencyWaitable != nullptr) {
        CloseHandle(static_cast<HANDLE>(shell.frameLatencyWaitable));
        shell.frameLatencyWaitable = nullptr;
    }
    shell.swapChainFlags = 0;
    shell.frameReady = false;
    releaseLayeredTarget(shell);
    shell.lastPresentedValid = false;
    releaseCom(shell.targetBitmap);
    releaseCom(shell.d2dContext);
    releaseCom(shell.d2dDevice);
    releaseCom(shell.d2dFactory);
    releaseCom(shell.compositionVisual);
    releaseCom(shell.compositionTarget);
    releaseCom(shell.compositionDevice);
    releaseCom(shell.swapChain);
    releaseCom(shell.dxgiDevice);
    releaseCom(shell.d3dContext);
    releaseCom(shell.d3dDevice);
    shell.presentation = Presentation::None;
}

DeviceInfo shell::deviceInfo(const OverlayShell& shell) {
    DeviceInfo info;
    info.width = shell.width;
    info.height = shell.height;
    info.dpi = shell.dpi;
    info.waitable = shell.frameLatencyWaitable != nullptr;
    switch (shell.presentation) {
        case Presentation::Composition:
            info.presentation = "composition";
            info.canDraw = shell.d2dContext != nullptr && shell.swapChain != nullptr;
            break;
        case Presentation::Layered:
            info.presentation = "layered";
            info.canDraw =
                (shell.cpuRendering || shell.d2dContext != nullptr) && shell.dibPixels != nullptr;
            break;
        case Presentation::None:
            break;
    }
    return info;
}

unsigned shell::atlasMask(const OverlayShell& shell) {
    if (shell.cpuRendering) {
        return (shell.atlasPixels[0].pixels.empty() ? 0u : 1u) |
               (shell.atlasPixels[1].pixels.empty() ? 0u : 2u);
    }
    return (shell.atlases.gamerskyAtlas != nullptr ? 1u : 0u) |
           (shell.atlases.mapgenieAtlas != nullptr ? 2u : 0u);
}

void shell::waitForFrame(OverlayShell& shell) {
    if (shell.frameLatencyWaitable == nullptr || shell.frameReady) {
        return;
    }
    if (WaitForSingleObjectEx(static_cast<HANDLE>(shell.frameLatencyWaitable), 50, TRUE) ==
        WAIT_OBJECT_0) {
        shell.frameReady = true;
    }
}

FrameResult shell::drawAndPresent(OverlayShell& shell, const DrawList& list) {
    const bool layered = shell.presentation == Presentation::Layered;
    shell.lastFrameChanged = !(layered && shell.lastPresentedValid && !shell.presentAll &&
                               list.sameAs(shell.lastPresented));
    if (!shell.lastFrameChanged) {
        return FrameResult::Presented;  // the window shows this frame already
    }
    if (layered && shell.cpuRendering) {
        const FrameResult result = drawCpuLayered(shell, list);
        shell.lastPresentedValid = result == FrameResult::Presented;
        if (shell.lastPresentedValid) {
            shell.lastPresented.copyFrom(list);
        }
        return result;
    }
    ID2D1DeviceContext* context = shell.d2dContext;
    if (context == nullptr) {
        return FrameResult::Failed;
    }
    context->BeginDraw();
    context->SetTransform(D2D1::Matrix3x2F::Identity());
    context->Clear(D2D1::ColorF(0.0f, 0.0f, 0.0f, 0.0f));
    shell.renderer.replay(context, shell.atlases, list);
    // A lost target is a lost device on either presentation: the half-drawn frame is not shown.
    if (context->EndDraw() == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
        return FrameResult::DeviceLost;
    }
    if (layered) {
        const FrameResult result = presentLayered(shell);
        shell.lastPresentedValid = result == FrameResult::Presented;
        if (shell.lastPresentedValid) {
            shell.lastPresented.copyFrom(list);
        }
        return result;
    }
    if (shell.swapChain == nullptr) {
        return FrameResult::Failed;
    }
    const HRESULT result = shell.swapChain->Present(1, 0);
    if (result == DXGI_ERROR_DEVICE_REMOVED || result == DXGI_ERROR_DEVICE_RESET) {
        return FrameResult::DeviceLost;
    }
    if (FAILED(result)) {
        return FrameResult::Failed;
    }
    shell.frameReady = false;
    return FrameResult::Presented;
}

bool shell::presentationNeedsPacing(const OverlayShell& shell) {
    return shell.presentation != Presentation::Composition;
}

bool shell::lastFrameChanged(const OverlayShell& shell) {
    return shell.lastFrameChanged;
}

}  // namespace kmap
