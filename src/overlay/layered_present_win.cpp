// Presentation through a layered window with per-pixel alpha, for systems without composition
// swap chains or DirectComposition. Direct2D draws into an offscreen target bitmap; each frame
// is copied into a CPU-readable bitmap, from there into a DIB section, and shown with
// UpdateLayeredWindow. The pixels are premultiplied BGRA throughout, which is what
// UpdateLayeredWindow with AC_SRC_ALPHA expects.

#include <windows.h>

#include <d2d1_1.h>

#include <cstring>

#include "overlay/shell_state_win.h"

namespace kmap {

namespace {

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
    return true;
}

}  // namespace

void releaseLayeredTarget(OverlayShell& shell) {
    releaseCom(shell.readbackBitmap);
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
    for (int row = 0; row < shell.dibHeight; ++row) {
        std::memcpy(reinterpret_cast<uint8_t*>(shell.dibPixels) + row * rowBytes,
                    mapped.bits + static_cast<size_t>(row) * mapped.pitch, rowBytes);
    }
    shell.readbackBitmap->Unmap();
    GdiFlush();
    return showLayeredFrame(shell);
}

FrameResult showLayeredFrame(OverlayShell& shell) {
    HWND window = static_cast<HWND>(shell.window);
    if (shell.memoryDc == nullptr) {
        return FrameResult::Failed;
    }
    if (window == nullptr) {
        return FrameResult::Presented;
    }
    SIZE size = {shell.dibWidth, shell.dibHeight};
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (!UpdateLayeredWindow(window, nullptr, nullptr, &size, static_cast<HDC>(shell.memoryDc),
                             &source, 0, &blend, ULW_ALPHA)) {
        return FrameResult::Failed;
    }
    return FrameResult::Presented;
}

bool shell::lastFramePixels(const OverlayShell& shell, std::vector<uint32_t>& pixels, int& width,
                            int& height) {
    if (shell.dibPixels == nullptr) {
        return false;
    }
    width = shell.dibWidth;
    height = shell.dibHeight;
    pixels.assign(shell.dibPixels, shell.dibPixels + static_cast<size_t>(width) * height);
    return true;
}

}  // namespace kmap
