// A text instance drawn on the OpenGL device with DejaVu: the presented picture holds each
// glyph's ink in its own colour (white, then red after a colour tag) exactly where the glyph's
// cell holds ink, along the pen the layout advanced, and nothing elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Locale.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "platform/text/Surface.h"
#include "tests/support/GLScreenFixture.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFontHeight = 24;
constexpr DWORD kRed = 0xFF0000;
constexpr DWORD kWhite = 0xFFFFFF;

// The colour each pixel should show: every glyph drawn on its own, cut to its cell, any ink
// counting (the font page's rule).
std::vector<DWORD> ExpectedPicture(const std::wstring& characters, const std::vector<DWORD>& colors,
                                   const std::vector<const CGraphicFontTexture::SCharacterInfo*>& glyphs, int x,
                                   int y) {
    text::FontDesc desc;
    desc.faceUtf8 = "DejaVu Sans";
    desc.height = kFontHeight;
    auto font = text::CreateFont(desc);
    std::vector<DWORD> picture(kWidth * kHeight, 0);
    if (!font) return picture;
    int pen = x;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const CGraphicFontTexture::SCharacterInfo& glyph = *glyphs[i];
        text::Surface cell;
        if (!cell.Create(glyph.width, glyph.height)) continue;
        cell.SelectFont(font.get());
        cell.SetTextColor(0xFFFFFF);
        cell.SetBkColor(0);
        cell.TextOut(0, 0, std::wstring_view(&characters[i], 1));
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                if (cell.GetPixels()[row * glyph.width + column] & 0xFF) {
                    picture[(y + row) * kWidth + pen + column] = colors[i] & 0xFFFFFF;
                }
            }
        }
        pen += static_cast<int>(glyph.advance);
    }
    return picture;
}

class GraphicTextInstanceGLTest : public graphicstest::GLScreenTest {
protected:
    void SetUp() override { SetDefaultCodePage(1252); }
    void TearDown() override {
        SetDefaultCodePage(0);
        GLScreenTest::TearDown();
    }
};

TEST_F(GraphicTextInstanceGLTest, ALineOfTaggedTextShowsItsInkInItsColours) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));

    CGraphicText font("DejaVu Sans:24.fnt");
    font.AddReference();
    ASSERT_FALSE(font.IsEmpty());
    CGraphicTextInstance line;
    line.SetTextPointer(&font);
    line.SetColor(0xFFFFFFFF);
    line.SetPosition(100.0f, 200.0f);
    line.SetValue("To|cffff0000rva");
    line.Update();
    ASSERT_EQ(line.GetGlyphs().size(), 5u);

    CScreen::SetClearColor(0.0f, 0.0f, 0.0f);
    CScreen::SetOrtho2D(static_cast<float>(kWidth), static_cast<float>(kHeight), 400.0f);
    ASSERT_TRUE(CScreen::Begin());
    CScreen::Clear();
    CStateManager& states = CStateManager::Instance();
    states.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    states.SetRenderState(D3DRS_ZENABLE, FALSE);
    states.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    states.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    states.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    line.Render();
    states.SetTexture(0, nullptr);
    CScreen::End();
    CScreen::Show();

    UINT width = 0, height = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &pixels));
    ASSERT_EQ(width, static_cast<UINT>(kWidth));
    ASSERT_EQ(height, static_cast<UINT>(kHeight));

    const std::vector<DWORD> expected =
        ExpectedPicture(L"Torva", line.GetGlyphColors(), line.GetGlyphs(), 100, 200 + 1);
    int white = 0, red = 0, wrong = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        if (expected[i] == kWhite) ++white;
        if (expected[i] == kRed) ++red;
        if ((pixels[i] & 0xFFFFFF) != expected[i]) ++wrong;
    }
    EXPECT_GT(white, 2 * 20);  // "To" and "rva" with real strokes
    EXPECT_GT(red, 3 * 20);
    EXPECT_EQ(wrong, 0);

    line.Destroy();
    font.Release();
}

}  // namespace
