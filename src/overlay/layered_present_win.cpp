// Presentation through a layered window with per-pixel alpha, for systems without composition
// swap chains or DirectComposition. The CPU renderer draws each frame into a buffer (or, when
// the setting asks for it, Direct2D into an offscreen target read back through a CPU-readable
// bitmap); the rows and columns that differ from the DIB section are copied into it and shown
// with UpdateLayeredWindowIndirect and that dirty rectangle. A frame equal to the one shown is
// not shown again: each call rebuilds the window's shape from its alpha, the dearest part of
// a frame under Wine. The pixels are premultiplied BGRA throughout, which is what
// UpdateLayeredWindow with AC_SRC_ALPHA expects.

#include <windows.h>

#include <d2d1_1.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/log.h"
#include "overlay/shell_state_win.h"
#include "platform/module.h"

namespace kmap {

namespace {

// How long a stop waits for the present thread to finish the frame it is showing.
constexpr uint32_t kPresenterStopMs = 2000;

// A window drawn by UpdateLayeredWindow needs WS_EX_LAYERED and must keep a redirection
// surface; the composition presentation wants neither.
void makeWindowLayered(HWND window) {
    if (window == nullptr) {
        return;
    }
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    const LONG_PTR wanted =
        (style | WS_EX_LAYERED) & ~static_cast<LONG_PTR>(WS_EX_NOREDIRECTIONBITMAP);
    if (wanted != style) {
        SetWindowLongPtrW(window, GWL_EXSTYLE, wanted);
    }
}

bool createDib(OverlayShell& shell) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (memory == nullptr) {
        logFailedCall("CreateCompatibleDC", static_cast<long>(GetLastError()));
        return false;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = shell.width;
    info.bmiHeader.biHeight = -shell.height;  // top-down rows, like the Direct2D bitmap
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib == nullptr || bits == nullptr) {
        logFailedCall("CreateDIBSection", static_cast<long>(GetLastError()));
        DeleteDC(memory);
        return false;
    }
    shell.memoryDc = memory;
    shell.dibSection = dib;
    shell.previousBitmap = SelectObject(memory, dib);
    shell.dibPixels = static_cast<uint32_t*>(bits);
    shell.dibWidth = shell.width;
    shell.dibHeight = shell.height;
    std::memset(bits, 0, static_cast<size_t>(shell.width) * shell.height * 4);
    shell.frame.assign(static_cast<size_t>(shell.width) * shell.height, 0u);
    shell.presentAll = true;
    return true;
}

bool rowsEqual(const uint32_t* a, const uint32_t* b, int width) {
    return std::memcmp(a, b, static_cast<size_t>(width) * sizeof(uint32_t)) == 0;
}

// Shows `next` (a frame of the DIB section's size): copies the rectangle that differs from the
// DIB section into it and shows that part, or the whole window when `whole`; shows nothing
// when nothing differs and not `whole`.
FrameResult showFrame(OverlayShell& shell, const uint32_t* next, bool whole) {
    const int width = shell.dibWidth;
    const int height = shell.dibHeight;
    if (shell.memoryDc == nullptr || shell.dibPixels == nullptr || next == nullptr) {
        return FrameResult::Failed;
    }
    uint32_t* shown = shell.dibPixels;
    int top = 0;
    while (top < height && rowsEqual(next + static_cast<size_t>(top) * width,
                                     shown + static_cast<size_t>(top) * width, width)) {
        ++top;
    }
    if (top == height && !whole) {
        return FrameResult::Presented;
    }
    int bottom = height;
    while (bottom > top && rowsEqual(next + static_cast<size_t>(bottom - 1) * width,
                                     shown + static_cast<size_t>(bottom - 1) * width, width)) {
        --bottom;
    }
    int left = width;
    int right = 0;
    for (int y = top; y < bottom; ++y) {
        const uint32_t* a = next + static_cast<size_t>(y) * width;
        const uint32_t* b = shown + static_cast<size_t>(y) * width;
        int first = 0;
        while (first < left && a[first] == b[first]) {
            ++first;
        }
        left = std::min(left, first);
        int last = width;
        while (last > right && a[last - 1] == b[last - 1]) {
            --last;
        }
        right = std::max(right, last);
    }
    for (int y = top; y < bottom && left < right; ++y) {
        std::memcpy(shown + static_cast<size_t>(y) * width + left,
                    next + static_cast<size_t>(y) * width + left,
                    static_cast<size_t>(right - left) * sizeof(uint32_t));
    }
    GdiFlush();
    HWND window = static_cast<HWND>(shell.window);
    if (window == nullptr) {
        return FrameResult::Presented;
    }
    SIZE size = {width, height};
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    RECT dirty = {left, top, right, bottom};
    UPDATELAYEREDWINDOWINFO info = {};
    info.cbSize = sizeof(info);
    info.psize = &size;
    info.hdcSrc = static_cast<HDC>(shell.memoryDc);
    info.pptSrc = &source;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = whole || left >= right ? nullptr : &dirty;
    return UpdateLayeredWindowIndirect(window, &info) ? FrameResult::Presented
                                                      : FrameResult::Failed;
}

// Shows shell.frame on the calling thread.
FrameResult presentFrame(OverlayShell& shell) {
    if (shell.frame.size() != static_cast<size_t>(shell.dibWidth) * shell.dibHeight) {
        return FrameResult::Failed;
    }
    const FrameResult result = showFrame(shell, shell.frame.data(), shell.presentAll);
    // After a failure the DIB section holds a frame the window does not show.
    shell.presentAll = result != FrameResult::Presented;
    return result;
}

void presenterMain(void* context) {
    auto* shell = static_cast<OverlayShell*>(context);
    // UpdateLayeredWindowIndirect takes its sizes in the calling thread's DPI awareness.
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    FrameMailbox& frames = shell->presenter.frames;
    bool whole = false;
    while (frames.take(whole)) {
        frames.shown(showFrame(*shell, frames.showing().data(), whole) == FrameResult::Presented);
    }
}

void stopPresenter(OverlayShell& shell) {
    LayeredPresenter& presenter = shell.presenter;
    if (presenter.thread.held()) {
        presenter.frames.stop();
        // The body returns as soon as the frame it is showing is shown. One that does not
        // within the bound is inside the system for good; the plug-in's code must then stay
        // mapped under it.
        if (!presenter.thread.stopForUnload(kPresenterStopMs)) {
            platform::keepModuleLoaded(shell.moduleHandle);
            logMessage("Present thread did not stop in time; the plug-in stays loaded");
        }
    }
}

// Without a thread (it could not be made) the frames are shown on the overlay thread.
void startPresenter(OverlayShell& shell) {
    stopPresenter(shell);
    LayeredPresenter& presenter = shell.presenter;
    presenter.frames.reset(shell.frame.size());
    if (!presenter.thread.start(presenterMain, &shell)) {
        logMessage("Present thread could not be started");
    }
}

// Hands shell.frame to the present thread, taking back a buffer to draw the next one into. A
// frame that could not be shown makes the caller draw the next one even if it is equal.
FrameResult handOverFrame(OverlayShell& shell) {
    const bool failed = shell.presenter.frames.handOver(shell.frame, shell.presentAll);
    shell.presentAll = false;
    return failed ? FrameResult::Failed : FrameResult::Presented;
}

}  // namespace

void releaseLayeredTarget(OverlayShell& shell) {
    stopPresenter(shell);
    releaseCom(shell.readbackBitmap);
    shell.frame.clear();
    if (shell.memoryDc != nullptr) {
        HDC memory = static_cast<HDC>(shell.memoryDc);
        if (shell.previousBitmap != nullptr) {
            SelectObject(memory, static_cast<HGDIOBJ>(shell.previousBitmap));
        }
        DeleteDC(memory);
    }
    if (shell.dibSection != nullptr) {
        DeleteObject(static_cast<HGDIOBJ>(shell.dibSection));
    }
    shell.memoryDc = nullptr;
    shell.dibSection = nullptr;
    shell.previousBitmap = nullptr;
    shell.dibPixels = nullptr;
    shell.dibWidth = 0;
    shell.dibHeight = 0;
}

bool createLayeredTarget(OverlayShell& shell) {
    releaseLayeredTarget(shell);
    makeWindowLayered(static_cast<HWND>(shell.window));
    const D2D1_SIZE_U size =
        D2D1::SizeU(static_cast<UINT32>(shell.width), static_cast<UINT32>(shell.height));
    D2D1_BITMAP_PROPERTIES1 properties = {};
    properties.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    properties.dpiX = shell.dpi;
    properties.dpiY = shell.dpi;
    properties.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    HRESULT result =
        shell.d2dContext->CreateBitmap(size, nullptr, 0, &properties, &shell.targetBitmap);
    if (FAILED(result)) {
        logFailedCall("CreateBitmap (target)", result);
        return false;
    }
    properties.bitmapOptions = D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW;
    result = shell.d2dContext->CreateBitmap(size, nullptr, 0, &properties, &shell.readbackBitmap);
    if (FAILED(result)) {
        logFailedCall("CreateBitmap (readback)", result);
        return false;
    }
    return createDib(shell);
}

FrameResult presentLayered(OverlayShell& shell) {
    if (shell.readbackBitmap == nullptr || shell.targetBitmap == nullptr ||
        shell.dibPixels == nullptr) {
        return FrameResult::Failed;
    }
    HRESULT result = shell.readbackBitmap->CopyFromBitmap(nullptr, shell.targetBitmap, nullptr);
    if (result == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
        return FrameResult::DeviceLost;
    }
    if (FAILED(result)) {
        return FrameResult::Failed;
    }
    D2D1_MAPPED_RECT mapped = {};
    result = shell.readbackBitmap->Map(D2D1_MAP_OPTIONS_READ, &mapped);
    if (result == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
        return FrameResult::DeviceLost;
    }
    if (FAILED(result)) {
        return FrameResult::Failed;
    }
    const size_t rowBytes = static_cast<size_t>(shell.dibWidth) * 4;
    if (shell.frame.size() != static_cast<size_t>(shell.dibWidth) * shell.dibHeight) {
        shell.readbackBitmap->Unmap();
        return FrameResult::Failed;
    }
    for (int row = 0; row < shell.dibHeight; ++row) {
        std::memcpy(shell.frame.data() + static_cast<size_t>(row) * shell.dibWidth,
                    mapped.bits + static_cast<size_t>(row) * mapped.pitch, rowBytes);
    }
    shell.readbackBitmap->Unmap();
    return presentFrame(shell);
}

bool createCpuLayeredTarget(OverlayShell& shell) {
    releaseLayeredTarget(shell);
    makeWindowLayered(static_cast<HWND>(shell.window));
    if (!createDib(shell)) {
        return false;
    }
    startPresenter(shell);
    return true;
}

FrameResult drawCpuLayered(OverlayShell& shell, const DrawList& list) {
    if (shell.dibPixels == nullptr ||
        shell.frame.size() != static_cast<size_t>(shell.dibWidth) * shell.dibHeight) {
        return FrameResult::Failed;
    }
    shell.cpuRenderer.render(list, shell.frame.data(), shell.dibWidth, shell.dibHeight,
                             shell.dpi / 96.0f, &shell.textImages);
    return shell.presenter.thread.held() ? handOverFrame(shell) : presentFrame(shell);
}

bool shell::lastFramePixels(const OverlayShell& shell, std::vector<uint32_t>& pixels, int& width,
                            int& height) {
    if (shell.dibPixels == nullptr) {
        return false;
    }
    // The frames handed to the present thread are shown first, and it shows none meanwhile.
    auto copy = [&] {
        width = shell.dibWidth;
        height = shell.dibHeight;
        pixels.assign(shell.dibPixels, shell.dibPixels + static_cast<size_t>(width) * height);
    };
    if (shell.presenter.thread.held()) {
        shell.presenter.frames.whenDrained(copy);
    } else {
        copy();
    }
    return true;
}

}  // namespace kmap
