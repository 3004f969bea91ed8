// The two icon atlases: PNG sprite sheets decoded with WIC into Direct2D bitmaps, or into
// plain pixels for the CPU renderer.

#include <windows.h>

#include <d2d1_1.h>
#include <wincodec.h>

#include <system_error>

#include "core/log.h"
#include "overlay/shell_state_win.h"

namespace kmap {

bool IconAtlasManager::load(const std::filesystem::path& dataFolder, ID2D1DeviceContext* context) {
    release();
    if (context == nullptr) {
        return false;
    }
    const HRESULT result =
        CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                         __uuidof(IWICImagingFactory), reinterpret_cast<void**>(&imagingFactory));
    if (FAILED(result) || imagingFactory == nullptr) {
        logMessage("WIC factory creation failed: 0x%08X", static_cast<unsigned>(result));
        imagingFactory = nullptr;
        return false;
    }
    gamerskyAtlas = loadAtlas(context, dataFolder / "icons" / "gamersky_atlas.png");
    mapgenieAtlas = loadAtlas(context, dataFolder / "icons" / "mapgenie_atlas.png");
    logMessage("IconAtlasManager: gsAtlas=%d mgAtlas=%d", gamerskyAtlas != nullptr ? 1 : 0,
               mapgenieAtlas != nullptr ? 1 : 0);
    return gamerskyAtlas != nullptr || mapgenieAtlas != nullptr;
}

ID2D1Bitmap* IconAtlasManager::loadAtlas(ID2D1DeviceContext* context,
                                         const std::filesystem::path& path) {
    if (imagingFactory == nullptr || context == nullptr) {
        return nullptr;
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error) || error) {
        return nullptr;
    }
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    ID2D1Bitmap* bitmap = nullptr;
    HRESULT result = imagingFactory->CreateDecoderFromFilename(
        path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad, &decoder);
    if (SUCCEEDED(result)) {
        result = decoder->GetFrame(0, &frame);
    }
    if (SUCCEEDED(result)) {
        result = imagingFactory->CreateFormatConverter(&converter);
    }
    if (SUCCEEDED(result)) {
        result =
            converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                  nullptr, 0.0, WICBitmapPaletteTypeCustom);
    }
    if (SUCCEEDED(result)) {
        ID2D1RenderTarget* target = context;
        result = target->CreateBitmapFromWicBitmap(converter, nullptr, &bitmap);
    }
    releaseCom(converter);
    releaseCom(frame);
    releaseCom(decoder);
    if (FAILED(result)) {
        releaseCom(bitmap);
    }
    return bitmap;
}

namespace {

bool decodePixels(IWICImagingFactory* factory, const std::filesystem::path& path, PixelImage& out) {
    out = PixelImage{};
    std::error_code error;
    if (!std::filesystem::exists(path, error) || error) {
        return false;
    }
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    HRESULT result = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                        WICDecodeMetadataCacheOnLoad, &decoder);
    if (SUCCEEDED(result)) {
        result = decoder->GetFrame(0, &frame);
    }
    if (SUCCEEDED(result)) {
        result = factory->CreateFormatConverter(&converter);
    }
    if (SUCCEEDED(result)) {
        result =
            converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                  nullptr, 0.0, WICBitmapPaletteTypeCustom);
    }
    UINT width = 0;
    UINT height = 0;
    if (SUCCEEDED(result)) {
        result = converter->GetSize(&width, &height);
    }
    if (SUCCEEDED(result) && width > 0 && height > 0 && width <= 16384 && height <= 16384) {
        out.pixels.resize(static_cast<size_t>(width) * height);
        result = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(out.pixels.size() * 4),
                                       reinterpret_cast<BYTE*>(out.pixels.data()));
        out.width = static_cast<int>(width);
        out.height = static_cast<int>(height);
    } else if (SUCCEEDED(result)) {
        result = E_FAIL;
    }
    releaseCom(converter);
    releaseCom(frame);
    releaseCom(decoder);
    if (FAILED(result)) {
        out = PixelImage{};
        return false;
    }
    return true;
}

}  // namespace

bool loadAtlasPixels(const std::filesystem::path& dataFolder, PixelImage (&atlases)[2]) {
    atlases[0] = PixelImage{};
    atlases[1] = PixelImage{};
    IWICImagingFactory* factory = nullptr;
    const HRESULT result =
        CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                         __uuidof(IWICImagingFactory), reinterpret_cast<void**>(&factory));
    if (FAILED(result) || factory == nullptr) {
        logMessage("WIC factory creation failed: 0x%08X", static_cast<unsigned>(result));
        return false;
    }
    const bool gamersky =
        decodePixels(factory, dataFolder / "icons" / "gamersky_atlas.png", atlases[0]);
    const bool mapgenie =
        decodePixels(factory, dataFolder / "icons" / "mapgenie_atlas.png", atlases[1]);
    factory->Release();
    logMessage("IconAtlasManager: gsAtlas=%d mgAtlas=%d", gamersky ? 1 : 0, mapgenie ? 1 : 0);
    return gamersky || mapgenie;
}

void IconAtlasManager::release() {
    releaseCom(gamerskyAtlas);
    releaseCom(mapgenieAtlas);
    releaseCom(imagingFactory);
}

}  // namespace kmap
