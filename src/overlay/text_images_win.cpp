// Texts of the CPU renderer: each drawn once by DirectWrite (layout, font fallback, glyph run
// analysis) into a premultiplied image in its colour, and kept by text, format, layout size,
// colour and scale until the cache's memory budget pushes the least recently used out.

#include <windows.h>

#include <dwrite.h>

#include <algorithm>
#include <bit>

#include "overlay/shell_state_win.h"

namespace kmap {

namespace {

// Collects the glyph runs of one layout as alpha textures, in pixels from the layout origin.
class GlyphCollector final : public IDWriteTextRenderer {
public:
    struct Run {
        std::vector<uint8_t> alpha;  // three bytes a pixel (ClearType) or one (aliased)
        RECT bounds = {};
        int bytesPerPixel = 3;
    };

    GlyphCollector(IDWriteFactory* factory, float scale) : factory(factory), scale(scale) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWritePixelSnapping) ||
            id == __uuidof(IDWriteTextRenderer)) {
            *object = static_cast<IDWriteTextRenderer*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack of one draw: no counting.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, BOOL* disabled) override {
        *disabled = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* transform) override {
        *transform = DWRITE_MATRIX{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* pixelsPerDip) override {
        *pixelsPerDip = scale;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                                           const DWRITE_GLYPH_RUN* glyphRun,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION*,
                                           IUnknown*) override {
        IDWriteGlyphRunAnalysis* analysis = nullptr;
        if (FAILED(factory->CreateGlyphRunAnalysis(
                glyphRun, scale, nullptr, DWRITE_RENDERING_MODE_NATURAL, mode, x, y, &analysis)) ||
            analysis == nullptr) {
            return S_OK;  // a run that cannot be drawn leaves the others
        }
        Run run;
        DWRITE_TEXTURE_TYPE type = DWRITE_TEXTURE_CLEARTYPE_3x1;
        analysis->GetAlphaTextureBounds(type, &run.bounds);
        if (run.bounds.right <= run.bounds.left || run.bounds.bottom <= run.bounds.top) {
            type = DWRITE_TEXTURE_ALIASED_1x1;
            run.bytesPerPixel = 1;
            analysis->GetAlphaTextureBounds(type, &run.bounds);
        }
        const long width = run.bounds.right - run.bounds.left;
        const long height = run.bounds.bottom - run.bounds.top;
        if (width > 0 && height > 0 && width < 8192 && height < 8192) {
            run.alpha.resize(static_cast<size_t>(width) * height * run.bytesPerPixel);
            if (SUCCEEDED(analysis->CreateAlphaTexture(type, &run.bounds, run.alpha.data(),
                                                       static_cast<UINT32>(run.alpha.size())))) {
                runs.push_back(std::move(run));
            }
        }
        analysis->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*,
                                            IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*,
                                                IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL,
                                               BOOL, IUnknown*) override {
        return S_OK;
    }

    std::vector<Run> runs;

private:
    IDWriteFactory* factory;
    float scale;
};

}  // namespace

void TextImageCache::clear() {
    entries.clear();
    bytes = 0;
}

const TextImage* TextImageCache::textImage(const DrawCommand& command, std::u16string_view text,
                                           float scale) {
    if (renderer == nullptr || renderer->writeFactory == nullptr) {
        return nullptr;
    }
    // The key: style, options, colour, layout size and scale, then the text.
    key.clear();
    auto put = [this](uint32_t value) {
        key.push_back(static_cast<char16_t>(value & 0xFFFF));
        key.push_back(static_cast<char16_t>(value >> 16));
    };
    put(static_cast<uint32_t>(command.style) | (static_cast<uint32_t>(command.textOptions) << 8));
    put(packedColor(command.color));
    put(std::bit_cast<uint32_t>(command.x1 - command.x0));
    put(std::bit_cast<uint32_t>(command.y1 - command.y0));
    put(std::bit_cast<uint32_t>(scale));
    key.append(text);
    ++useCounter;
    if (auto found = entries.find(key); found != entries.end()) {
        found->second.lastUse = useCounter;
        return found->second.drawn ? &found->second.image : nullptr;
    }
    Entry entry;
    entry.lastUse = useCounter;
    entry.drawn = draw(command, text, scale, entry.image);
    const size_t size = entry.image.image.pixels.size() * sizeof(uint32_t) + key.size() * 2 + 64;
    evictFor(size);
    bytes += size;
    auto placed = entries.emplace(key, std::move(entry)).first;
    return placed->second.drawn ? &placed->second.image : nullptr;
}

void TextImageCache::evictFor(size_t size) {
    if (bytes + size <= kBudgetBytes && entries.size() < kMostEntries) {
        return;
    }
    // Down to three quarters of the budget, the least recently used first.
    std::vector<std::pair<uint64_t, const std::u16string*>> ages;
    ages.reserve(entries.size());
    for (const auto& [text, entry] : entries) {
        ages.emplace_back(entry.lastUse, &text);
    }
    std::sort(ages.begin(), ages.end());
    std::vector<std::u16string> doomed;
    size_t left = bytes;
    size_t count = entries.size();
    for (const auto& [age, text] : ages) {
        if (left + size <= kBudgetBytes * 3 / 4 && count < kMostEntries * 3 / 4) {
            break;
        }
        const Entry& entry = entries.at(*text);
        left -= entry.image.image.pixels.size() * sizeof(uint32_t) + text->size() * 2 + 64;
        --count;
        doomed.push_back(*text);
    }
    for (const std::u16string& text : doomed) {
        entries.erase(text);
    }
    bytes = left;
}

bool TextImageCache::draw(const DrawCommand& command, std::u16string_view text, float scale,
                          TextImage& out) {
    IDWriteTextFormat* format = renderer->format(command.style);
    if (format == nullptr) {
        return false;
    }
    IDWriteTextLayout* layout = nullptr;
    const HRESULT result = renderer->writeFactory->CreateTextLayout(
        reinterpret_cast<const wchar_t*>(text.data()), static_cast<UINT32>(text.size()), format,
        std::max(command.x1 - command.x0, 0.0f), std::max(command.y1 - command.y0, 0.0f), &layout);
    if (FAILED(result) || layout == nullptr) {
        return false;
    }
    GlyphCollector collector(renderer->writeFactory, scale);
    layout->Draw(nullptr, &collector, 0.0f, 0.0f);
    layout->Release();
    if (collector.runs.empty()) {
        return false;
    }
    RECT all = collector.runs.front().bounds;
    for (const GlyphCollector::Run& run : collector.runs) {
        all.left = std::min(all.left, run.bounds.left);
        all.top = std::min(all.top, run.bounds.top);
        all.right = std::max(all.right, run.bounds.right);
        all.bottom = std::max(all.bottom, run.bounds.bottom);
    }
    const int width = static_cast<int>(all.right - all.left);
    const int height = static_cast<int>(all.bottom - all.top);
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > (1 << 22)) {
        return false;
    }
    // Coverage first (the runs may overlap), then the colour.
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * height, 0);
    for (const GlyphCollector::Run& run : collector.runs) {
        const int runWidth = static_cast<int>(run.bounds.right - run.bounds.left);
        const int runHeight = static_cast<int>(run.bounds.bottom - run.bounds.top);
        for (int y = 0; y < runHeight; ++y) {
            uint8_t* row = coverage.data() +
                           static_cast<size_t>(y + run.bounds.top - all.top) * width +
                           (run.bounds.left - all.left);
            const uint8_t* from =
                run.alpha.data() + static_cast<size_t>(y) * runWidth * run.bytesPerPixel;
            for (int x = 0; x < runWidth; ++x) {
                int value = from[x * run.bytesPerPixel];
                if (run.bytesPerPixel == 3) {
                    // Grey from the three sub-pixel samples: the layered window has one alpha.
                    value = (from[x * 3] + from[x * 3 + 1] + from[x * 3 + 2] + 1) / 3;
                }
                row[x] = static_cast<uint8_t>(std::min(255, row[x] + value));
            }
        }
    }
    const float alpha = std::clamp(command.color.a, 0.0f, 1.0f);
    const float red = std::clamp(command.color.r, 0.0f, 1.0f) * alpha;
    const float green = std::clamp(command.color.g, 0.0f, 1.0f) * alpha;
    const float blue = std::clamp(command.color.b, 0.0f, 1.0f) * alpha;
    out.left = static_cast<int>(all.left);
    out.top = static_cast<int>(all.top);
    out.image.width = width;
    out.image.height = height;
    out.image.pixels.resize(coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i) {
        const float c = static_cast<float>(coverage[i]);
        out.image.pixels[i] = static_cast<uint32_t>(blue * c + 0.5f) |
                              (static_cast<uint32_t>(green * c + 0.5f) << 8) |
                              (static_cast<uint32_t>(red * c + 0.5f) << 16) |
                              (static_cast<uint32_t>(alpha * c + 0.5f) << 24);
    }
    return true;
}

}  // namespace kmap
