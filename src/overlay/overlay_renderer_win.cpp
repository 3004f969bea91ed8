// DirectWrite text formats, the one brush, and the replay of a draw list into Direct2D.

#include <windows.h>

#include <d2d1_1.h>
#include <dwrite.h>
#include <dwrite_2.h>

#include <atomic>
#include <iterator>

#include "core/log.h"
#include "overlay/shell_state_win.h"
#include "platform/utf.h"

namespace kmap {

namespace {

const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

constexpr char16_t kPreferredFamily[] = u"Segoe UI";
// Tried in order when the preferred family is not installed. Families that are not installed
// draw nothing at all, so a family that exists always beats the preferred name.
constexpr const char16_t* kFallbackFamilies[] = {u"Microsoft YaHei UI", u"Noto Sans CJK SC",
                                                 u"DejaVu Sans", u"Arial"};

bool familyInstalled(IDWriteFontCollection* collection, const char16_t* family) {
    UINT32 index = 0;
    BOOL exists = FALSE;
    return SUCCEEDED(collection->FindFamilyName(reinterpret_cast<const wchar_t*>(family), &index,
                                                &exists)) &&
           exists;
}

// The symbols the texts use (arrows, ✕, −, ▾, ▸, ⚡, ⊕) are missing from several of the text
// families; where the system's own fallback has no installed font for them either, they would
// show as empty boxes. These families are tried for them before the system's fallback.
constexpr DWRITE_UNICODE_RANGE kSymbolRange = {0x2190, 0x2BFF};
// Not const: AddMapping takes the list as WCHAR const** (MinGW's declaration).
const wchar_t* kSymbolFamilies[] = {L"Segoe UI Symbol", L"DejaVu Sans"};

IDWriteFontFallback* makeSymbolFallback(IDWriteFactory* factory) {
    IDWriteFactory2* factory2 = nullptr;
    if (FAILED(factory->QueryInterface(__uuidof(IDWriteFactory2),
                                       reinterpret_cast<void**>(&factory2))) ||
        factory2 == nullptr) {
        return nullptr;
    }
    IDWriteFontFallback* fallback = nullptr;
    IDWriteFontFallbackBuilder* builder = nullptr;
    IDWriteFontFallback* system = nullptr;
    if (SUCCEEDED(factory2->CreateFontFallbackBuilder(&builder)) && builder != nullptr &&
        SUCCEEDED(builder->AddMapping(&kSymbolRange, 1, kSymbolFamilies,
                                      static_cast<UINT32>(std::size(kSymbolFamilies)), nullptr,
                                      nullptr, nullptr, 1.0f))) {
        if (SUCCEEDED(factory2->GetSystemFontFallback(&system)) && system != nullptr) {
            builder->AddMappings(system);
        }
        builder->CreateFontFallback(&fallback);
    }
    releaseCom(system);
    releaseCom(builder);
    releaseCom(factory2);
    return fallback;
}

// A trimming sign that takes no room and draws nothing: long single lines are cut at a character
// without an ellipsis. Some DirectWrite implementations (Wine's) trim only when a sign is set.
// A static object: its reference count is not needed.
class EmptyTrimmingSign final : public IDWriteInlineObject {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWriteInlineObject)) {
            *object = static_cast<IDWriteInlineObject*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Draw(void*, IDWriteTextRenderer*, FLOAT, FLOAT, BOOL, BOOL,
                                   IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMetrics(DWRITE_INLINE_OBJECT_METRICS* metrics) override {
        *metrics = DWRITE_INLINE_OBJECT_METRICS{};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetOverhangMetrics(DWRITE_OVERHANG_METRICS* overhangs) override {
        *overhangs = DWRITE_OVERHANG_METRICS{};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBreakConditions(DWRITE_BREAK_CONDITION* before,
                                                 DWRITE_BREAK_CONDITION* after) override {
        *before = DWRITE_BREAK_CONDITION_NEUTRAL;
        *after = DWRITE_BREAK_CONDITION_NEUTRAL;
        return S_OK;
    }
};

EmptyTrimmingSign emptyTrimmingSign;

std::u16string chooseFontFamily(IDWriteFactory* factory) {
    static std::atomic<bool> fallbackLogged{false};
    IDWriteFontCollection* collection = nullptr;
    if (FAILED(factory->GetSystemFontCollection(&collection, FALSE)) || collection == nullptr) {
        return kPreferredFamily;
    }
    std::u16string chosen = kPreferredFamily;
    if (!familyInstalled(collection, kPreferredFamily)) {
        for (const char16_t* family : kFallbackFamilies) {
            if (familyInstalled(collection, family)) {
                chosen = family;
                break;
            }
        }
        if (chosen != kPreferredFamily && !fallbackLogged.exchange(true)) {
            logMessage("Font \"Segoe UI\" is not installed; the overlay uses \"%s\"",
                       toNarrow(chosen).c_str());
        }
    }
    collection->Release();
    return chosen;
}

D2D1_RECT_F rectOf(const DrawCommand& command) {
    return D2D1::RectF(command.x0, command.y0, command.x1, command.y1);
}

}  // namespace

bool OverlayRenderer::createResources(ID2D1Factory1* factory, ID2D1DeviceContext* context) {
    releaseResources();
    if (factory != d2dFactory) {
        if (factory != nullptr) {
            factory->AddRef();
        }
        releaseCom(d2dFactory);
        d2dFactory = factory;
    }
    if (factory == nullptr || context == nullptr || !createTextFormats()) {
        return false;
    }
    releaseCom(brush);
    context->CreateSolidColorBrush(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f), &brush);
    return brush != nullptr;
}

bool OverlayRenderer::createTextFormats() {
    if (writeFactory == nullptr) {
        const HRESULT result =
            DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                reinterpret_cast<IUnknown**>(&writeFactory));
        if (FAILED(result) || writeFactory == nullptr) {
            logFailedCall("DWriteCreateFactory", result);
            writeFactory = nullptr;
            return false;
        }
    }
    fontFamily = chooseFontFamily(writeFactory);
    releaseCom(symbolFallback);
    symbolFallback = makeSymbolFallback(writeFactory);
    makeTextFormat(15.5f, 700, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_PARAGRAPH_ALIGNMENT_CENTER,
                   false, titleFormat);
    makeTextFormat(13.0f, 500, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_PARAGRAPH_ALIGNMENT_CENTER,
                   false, labelFormat);
    makeTextFormat(12.5f, 600, DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_PARAGRAPH_ALIGNMENT_CENTER,
                   false, centeredFormat);
    makeTextFormat(11.0f, 400, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_PARAGRAPH_ALIGNMENT_CENTER,
                   false, smallFormat);
    makeTextFormat(11.0f, 600, DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_PARAGRAPH_ALIGNMENT_CENTER,
                   false, buttonFormat);
    makeTextFormat(12.5f, 400, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_PARAGRAPH_ALIGNMENT_NEAR, true,
                   bodyFormat);
    return true;
}

void OverlayRenderer::makeTextFormat(float size, int weight, int textAlignment,
                                     int paragraphAlignment, bool wrap,
                                     IDWriteTextFormat*& member) {
    releaseCom(member);
    if (writeFactory == nullptr) {
        return;
    }
    const std::u16string family =
        fontFamily.empty() ? std::u16string(kPreferredFamily) : fontFamily;
    writeFactory->CreateTextFormat(wide(family), nullptr, static_cast<DWRITE_FONT_WEIGHT>(weight),
                                   DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, size, L"",
                                   &member);
    if (member == nullptr) {
        return;
    }
    IDWriteTextFormat1* format1 = nullptr;
    if (symbolFallback != nullptr &&
        SUCCEEDED(member->QueryInterface(__uuidof(IDWriteTextFormat1),
                                         reinterpret_cast<void**>(&format1))) &&
        format1 != nullptr) {
        format1->SetFontFallback(symbolFallback);
        format1->Release();
    }
    member->SetTextAlignment(static_cast<DWRITE_TEXT_ALIGNMENT>(textAlignment));
    member->SetParagraphAlignment(static_cast<DWRITE_PARAGRAPH_ALIGNMENT>(paragraphAlignment));
    member->SetWordWrapping(wrap ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP);
    if (!wrap) {
        // Long single-line text is cut at a character boundary, without an ellipsis.
        DWRITE_TRIMMING trimming = {DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
        member->SetTrimming(&trimming, &emptyTrimmingSign);
    }
}

void OverlayRenderer::releaseResources() {
    releaseCom(brush);
    releaseCom(titleFormat);
    releaseCom(labelFormat);
    releaseCom(centeredFormat);
    releaseCom(smallFormat);
    releaseCom(buttonFormat);
    releaseCom(bodyFormat);
    releaseCom(symbolFallback);
    releaseCom(writeFactory);
    releaseCom(d2dFactory);
}

IDWriteTextFormat* OverlayRenderer::format(TextStyle style) const {
    switch (style) {
        case TextStyle::Title:
            return titleFormat;
        case TextStyle::Label:
            return labelFormat;
        case TextStyle::Centered:
            return centeredFormat;
        case TextStyle::Small:
            return smallFormat;
        case TextStyle::Button:
            return buttonFormat;
        case TextStyle::Body:
            return bodyFormat;
    }
    return nullptr;
}

void OverlayRenderer::replay(ID2D1DeviceContext* context, const IconAtlasManager& atlases,
                             const DrawList& list) const {
    if (context == nullptr) {
        return;
    }
    // The clip stack must be balanced at EndDraw, whatever the list holds.
    int clipDepth = 0;
    for (const DrawCommand& command : list.commands()) {
        if (command.kind == DrawKind::Pin) {
            // A pin keeps its exact drawing here: its primitives, one call each.
            pinScratch.clear();
            expandPin(command, pinScratch);
            for (const DrawCommand& part : pinScratch.commands()) {
                replayCommand(context, atlases, pinScratch, part, clipDepth);
            }
            continue;
        }
        replayCommand(context, atlases, list, command, clipDepth);
    }
    while (clipDepth > 0) {
        context->PopAxisAlignedClip();
        --clipDepth;
    }
}

void OverlayRenderer::replayCommand(ID2D1DeviceContext* context, const IconAtlasManager& atlases,
                                    const DrawList& list, const DrawCommand& command,
                                    int& clipDepth) const {
    ID2D1RenderTarget* target = context;
    if (command.kind == DrawKind::PushClip) {
        target->PushAxisAlignedClip(rectOf(command), D2D1_ANTIALIAS_MODE_ALIASED);
        ++clipDepth;
        return;
    }
    if (command.kind == DrawKind::PopClip) {
        if (clipDepth > 0) {
            target->PopAxisAlignedClip();
            --clipDepth;
        }
        return;
    }
    if (command.kind == DrawKind::Bitmap) {
        ID2D1Bitmap* atlas = atlases.atlasFor(command.atlas);
        if (atlas != nullptr) {
            const D2D1_RECT_F destination = rectOf(command);
            const D2D1_RECT_F source = D2D1::RectF(command.source.left, command.source.top,
                                                   command.source.right, command.source.bottom);
            target->DrawBitmap(atlas, &destination, command.color.a,
                               D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &source);
        }
        return;
    }
    if (brush == nullptr) {
        return;
    }
    brush->SetColor(
        D2D1::ColorF(command.color.r, command.color.g, command.color.b, command.color.a));
    switch (command.kind) {
        case DrawKind::FillCircle:
            target->FillEllipse(D2D1::Ellipse(D2D1::Point2F(command.x0, command.y0), command.radius,
                                              command.radius),
                                brush);
            break;
        case DrawKind::StrokeCircle:
            target->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(command.x0, command.y0), command.radius,
                                              command.radius),
                                brush, command.strokeWidth);
            break;
        case DrawKind::FillRoundedRect:
            target->FillRoundedRectangle(
                D2D1::RoundedRect(rectOf(command), command.radius, command.radius), brush);
            break;
        case DrawKind::StrokeRoundedRect:
            target->DrawRoundedRectangle(
                D2D1::RoundedRect(rectOf(command), command.radius, command.radius), brush,
                command.strokeWidth);
            break;
        case DrawKind::FillRect:
            target->FillRectangle(rectOf(command), brush);
            break;
        case DrawKind::StrokeRect:
            target->DrawRectangle(rectOf(command), brush, command.strokeWidth);
            break;
        case DrawKind::Line:
            target->DrawLine(D2D1::Point2F(command.x0, command.y0),
                             D2D1::Point2F(command.x1, command.y1), brush, command.strokeWidth);
            break;
        case DrawKind::Text: {
            IDWriteTextFormat* textFormat = format(command.style);
            const std::u16string_view text = list.textOf(command);
            if (textFormat != nullptr && !text.empty()) {
                target->DrawText(reinterpret_cast<const wchar_t*>(text.data()),
                                 static_cast<UINT32>(text.size()), textFormat, rectOf(command),
                                 brush, static_cast<D2D1_DRAW_TEXT_OPTIONS>(command.textOptions),
                                 DWRITE_MEASURING_MODE_NATURAL);
            }
            break;
        }
        case DrawKind::Bitmap:
        case DrawKind::PushClip:
        case DrawKind::PopClip:
        case DrawKind::Pin:
            break;
    }
}

}  // namespace kmap
