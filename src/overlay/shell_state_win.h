#pragma once
// The Windows shell's state, shared by its _win.cpp files only. Handles are kept opaque here
// (the casts happen inside the shell files); COM pointers each own one reference.

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "overlay/cpu_renderer.h"
#include "overlay/frame_mailbox.h"
#include "overlay/overlay_shell.h"
#include "platform/plugin_thread.h"
#include "ui/draw_list.h"

struct ID3D11Device;
struct ID3D11DeviceContext;
struct IDXGIDevice;
struct IDXGISwapChain1;
struct ID2D1Factory1;
struct ID2D1Device;
struct ID2D1DeviceContext;
struct ID2D1Bitmap;
struct ID2D1Bitmap1;
struct ID2D1SolidColorBrush;
struct IDCompositionDevice;
struct IDCompositionTarget;
struct IDCompositionVisual;
struct IDWriteFactory;
struct IDWriteTextFormat;
struct IDWriteFontFallback;
struct IWICImagingFactory;

namespace kmap {

// The two icon atlases, decoded on the current Direct2D context.
struct IconAtlasManager {
    IWICImagingFactory* imagingFactory = nullptr;
    ID2D1Bitmap* gamerskyAtlas = nullptr;
    ID2D1Bitmap* mapgenieAtlas = nullptr;

    // True when at least one atlas was loaded.
    bool load(const std::filesystem::path& dataFolder, ID2D1DeviceContext* context);
    // The decoded bitmap (frame 0, 32bppPBGRA), or null.
    ID2D1Bitmap* loadAtlas(ID2D1DeviceContext* context, const std::filesystem::path& path);
    void release();
    ID2D1Bitmap* atlasFor(int source) const { return source == 1 ? mapgenieAtlas : gamerskyAtlas; }
};

// The drawing resources: six text formats and one brush, and the replay of a draw list.
struct OverlayRenderer {
    ID2D1Factory1* d2dFactory = nullptr;
    IDWriteFactory* writeFactory = nullptr;
    IDWriteTextFormat* titleFormat = nullptr;
    IDWriteTextFormat* labelFormat = nullptr;
    IDWriteTextFormat* centeredFormat = nullptr;
    IDWriteTextFormat* smallFormat = nullptr;
    IDWriteTextFormat* buttonFormat = nullptr;
    IDWriteTextFormat* bodyFormat = nullptr;
    ID2D1SolidColorBrush* brush = nullptr;
    IDWriteFontFallback* symbolFallback = nullptr;  // null where DirectWrite has no fallbacks
    std::u16string fontFamily;                      // the family the formats use

    // False when a factory, the context or the brush is missing; formats may still be null.
    bool createResources(ID2D1Factory1* factory, ID2D1DeviceContext* context);
    // The DirectWrite factory and the six formats, without Direct2D (the CPU renderer's texts).
    // False without a DirectWrite factory; formats may still be null.
    bool createTextFormats();
    void releaseResources();
    void makeTextFormat(float size, int weight, int textAlignment, int paragraphAlignment,
                        bool wrap, IDWriteTextFormat*& member);
    IDWriteTextFormat* format(TextStyle style) const;
    // Replays the commands between the caller's BeginDraw and EndDraw. A missing brush, format
    // or atlas skips the commands that need it.
    void replay(ID2D1DeviceContext* context, const IconAtlasManager& atlases,
                const DrawList& list) const;
    void replayCommand(ID2D1DeviceContext* context, const IconAtlasManager& atlases,
                       const DrawList& list, const DrawCommand& command, int& clipDepth) const;
    mutable DrawList pinScratch;  // one pin's primitives during the replay
};

// The CPU renderer's texts, drawn by DirectWrite with the renderer's formats and kept by text,
// format, layout size, colour and scale within a memory budget (text_images_win.cpp).
class TextImageCache final : public TextImageSource {
public:
    static constexpr size_t kBudgetBytes = size_t{16} << 20;
    static constexpr size_t kMostEntries = 4096;

    const OverlayRenderer* renderer = nullptr;  // its factory and formats; null draws nothing

    const TextImage* textImage(const DrawCommand& command, std::u16string_view text,
                               float scale) override;
    void clear();
    size_t memoryBytes() const { return bytes; }
    size_t size() const { return entries.size(); }

private:
    struct Entry {
        TextImage image;
        uint64_t lastUse = 0;
        bool drawn = false;  // false: the text draws nothing
    };
    bool draw(const DrawCommand& command, std::u16string_view text, float scale, TextImage& out);
    void evictFor(size_t size);

    std::unordered_map<std::u16string, Entry> entries;
    std::u16string key;
    size_t bytes = 0;
    uint64_t useCounter = 0;
};

// The atlases decoded into premultiplied pixels for the CPU renderer; logs as
// IconAtlasManager::load does. True when at least one was loaded.
bool loadAtlasPixels(const std::filesystem::path& dataFolder, PixelImage (&atlases)[2]);

enum class Presentation { None, Composition, Layered };

// The present thread of the CPU-drawn layered frames: showing frame N (the rectangle that
// differs copied into the DIB section, then UpdateLayeredWindowIndirect, the dearest part of a
// frame under Wine) runs while the overlay thread draws frame N + 1; the DIB section belongs to
// it while it runs. Started by createCpuLayeredTarget and stopped by releaseLayeredTarget, so
// releaseDevice ends it; without it frames are shown at once. It is a plug-in thread like the
// overlay thread: an unload ends the overlay thread's stop while holding the loader lock, where
// waiting for a thread's exit would deadlock.
struct LayeredPresenter {
    platform::PluginThread thread;
    FrameMailbox frames;

    LayeredPresenter() = default;
    LayeredPresenter(const LayeredPresenter&) = delete;
    LayeredPresenter& operator=(const LayeredPresenter&) = delete;
    // Only a shell left behind by an overlay thread that never finished still has a thread
    // here; ending the process for it would be worse than leaving it.
    ~LayeredPresenter() {
        if (thread.held()) {
            (void)thread.stopForUnload(0);
        }
    }
};

struct OverlayShell {
    void* moduleHandle = nullptr;
    void* window = nullptr;  // HWND
    uint16_t classAtom = 0;
    OverlayWindow* owner = nullptr;

    int width = 1280;
    int height = 720;
    float dpi = 96.0f;
    uint32_t swapChainFlags = 0;
    void* frameLatencyWaitable = nullptr;  // HANDLE
    bool frameReady = false;

    ID3D11Device* d3dDevice = nullptr;
    ID3D11DeviceContext* d3dContext = nullptr;
    IDXGIDevice* dxgiDevice = nullptr;
    IDXGISwapChain1* swapChain = nullptr;
    ID2D1Factory1* d2dFactory = nullptr;
    ID2D1Device* d2dDevice = nullptr;
    ID2D1DeviceContext* d2dContext = nullptr;
    ID2D1Bitmap1* targetBitmap = nullptr;
    IDCompositionDevice* compositionDevice = nullptr;
    IDCompositionTarget* compositionTarget = nullptr;
    IDCompositionVisual* compositionVisual = nullptr;

    // Layered presentation: the target is read back into a DIB section that
    // UpdateLayeredWindow shows with per-pixel alpha.
    Presentation presentation = Presentation::None;
    ID2D1Bitmap1* readbackBitmap = nullptr;
    void* memoryDc = nullptr;        // HDC
    void* dibSection = nullptr;      // HBITMAP
    void* previousBitmap = nullptr;  // HGDIOBJ selected out of memoryDc
    uint32_t* dibPixels = nullptr;
    int dibWidth = 0;
    int dibHeight = 0;
    // The list last shown through the layered window: an identical frame is neither drawn nor
    // read back nor shown again.
    DrawList lastPresented;
    bool lastPresentedValid = false;
    bool lastFrameChanged = true;  // the last drawAndPresent was not skipped as equal
    // The frame being made; the DIB section holds the one shown. Only the part that differs
    // is copied and shown, nothing when nothing does, unless the window was shown or moved.
    std::vector<uint32_t> frame;
    bool presentAll = true;
    mutable LayeredPresenter presenter;

    // The layered presentation drawn by the CPU renderer (no Direct3D or Direct2D device), or
    // by Direct2D when the setting asks for it.
    bool layeredDirect2d = false;
    bool cpuRendering = false;
    CpuRenderer cpuRenderer;
    PixelImage atlasPixels[2];
    TextImageCache textImages;

    std::filesystem::path dataFolder;
    IconAtlasManager atlases;
    OverlayRenderer renderer;
};

// Releases a COM pointer's reference and clears it; null is fine.
template <typename T>
void releaseCom(T*& pointer) {
    if (pointer != nullptr) {
        pointer->Release();
        pointer = nullptr;
    }
}

// Logs "<call> failed: 0x%08X".
void logFailedCall(const char* call, long result);

// Layered presentation (layered_present_win.cpp). The Direct2D target and its read-back, or
// for the CPU renderer the DIB section alone.
bool createLayeredTarget(OverlayShell& shell);
bool createCpuLayeredTarget(OverlayShell& shell);
void releaseLayeredTarget(OverlayShell& shell);
// Reads the Direct2D target back and shows it.
FrameResult presentLayered(OverlayShell& shell);
// Draws the list with the CPU renderer and shows it.
FrameResult drawCpuLayered(OverlayShell& shell, const DrawList& list);

}  // namespace kmap
