// Chat lines, names and item links from the server and other players as a text instance lays
// them out and draws them: the first byte picks the locale's code page, the second the
// instance's flags and alignment, the third its width limit and the fourth the editor's cursor
// and composition; the rest is the text. Fonts have fixed metrics; the device records; the
// emoticons "smile", "wide" and "broken" (not an image) are in a pack.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Locale.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/graphics/StateManager.h"
#include "platform/d3d8/RecordingDevice.h"
#include "platform/text/FixedFont.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"

namespace {

constexpr uint32_t kCodePages[] = {1252, 1256, 949, 1258, 65001};

class Caret final : public ITextCaretSource {
public:
    int32_t GetCursorPosition() const override { return cursor; }
    int32_t GetCompLen() const override { return length; }
    int32_t GetCompAttrStart() const override { return start; }
    int32_t GetCompAttrEnd() const override { return end; }
    int32_t cursor = 0, length = 0, start = 0, end = 0;
};

std::string Tga(uint32_t width, uint32_t height) {
    const testsupport::ImageBytes bytes =
        testsupport::EncodeTga32(width, height, std::vector<uint32_t>(width * height, 0xFFFFFFFF));
    return std::string(bytes.begin(), bytes.end());
}

// One device, state manager and font for the whole run; small pages, so new pages are made.
struct Setup {
    Setup() {
        QuietLog();
        device.Reset(RecordingDevice::Create());
        CGraphicBase::Device = device.Get();
        CGraphicBase::MaxTextureWidth = 256;
        CGraphicBase::MaxTextureHeight = 256;
        states = std::make_unique<CStateManager>(device.Get());
        SetDefaultCodePage(1252);
        font = std::make_unique<CGraphicText>("face:24.fnt");
        font->AddReference();
        CGraphicTextInstance::SetCaretSource(&caret);
        resources.RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
    }
    // The image instances the emoticons came from (each line gives its own back).
    ~Setup() { CGraphicImageInstance::DestroySystem(); }
    testsupport::PackedFiles files{{
        {"icon/smile.tga", Tga(8, 6)},
        {"icon/wide.tga", Tga(64, 3)},
        {"icon/broken.tga", "not an image"},
    }};
    CResourceManager resources;
    text::ScopedFixedFonts fonts;
    D3DPtr<RecordingDevice> device;
    std::unique_ptr<CStateManager> states;
    std::unique_ptr<CGraphicText> font;
    Caret caret;
};

volatile int64_t g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size < 4) return 0;
    SetDefaultCodePage(kCodePages[data[0] % (sizeof(kCodePages) / sizeof(kCodePages[0]))]);
    const uint8_t flags = data[1];
    setup.caret.cursor = data[3] & 0x0F;
    setup.caret.length = (data[3] >> 4) & 0x03;
    setup.caret.start = (data[3] >> 6) & 0x01;
    setup.caret.end = data[3] >> 6;

    CGraphicTextInstance line;
    line.SetTextPointer(setup.font.get());
    line.SetSecret(flags & 0x01);
    line.SetMultiLine(flags & 0x02);
    line.SetOutline(flags & 0x04);
    if (flags & 0x08) line.ShowCursor();
    line.SetHorizontalAlign(static_cast<uint8_t>(1 + ((flags >> 4) & 0x03)));
    line.SetVerticalAlign(static_cast<uint8_t>(0x10 * (1 + (flags >> 6))));
    line.SetLimitWidth(static_cast<float>(data[2]) * 4.0f);
    line.SetPosition(50.0f, 60.0f);
    line.SetValue(reinterpret_cast<const char*>(data + 4), static_cast<int32_t>(size - 4));
    line.Update();

    CGraphicTextInstance::SetHyperlinkMousePosition(50 + data[2], 65);
    const RECT clip{0, 70, 800, 600};
    line.Render((flags & 0x80) ? &clip : nullptr);
    char link[64];
    int64_t sum = CGraphicTextInstance::GetHyperlinkText(link, sizeof link) + line.GetTextLineCount();
    const int32_t glyphs = static_cast<int32_t>(line.GetGlyphs().size());
    for (int32_t count : {-1, 0, glyphs / 2, glyphs, glyphs + 1}) {
        float x = 0.0f, y = 0.0f;
        line.GetCaretPosition(count, &x, &y);
        sum += static_cast<int64_t>(x + y) + line.PixelPositionToCharacterPosition(count * 7);
    }
    line.SetColor(0xFF102030);
    line.Destroy();
    // The device records every call it gets; a run's record is not needed after it.
    setup.device->ClearCalls();
    g_sink = g_sink + sum;
    return 0;
}
