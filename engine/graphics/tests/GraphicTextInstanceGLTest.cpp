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
#include "tests/support/PngWriter.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFontHeight = 24;
constexpr DWORD kRed = 0xFF0000;
constexpr DWORD kWhite = 0xFFFFFF;

// A glyph where the layout's pen put it: its cell's top-left pixel and its colour.
struct PlacedGlyph {
    wchar_t character;
    const CGraphicFontTexture::SCharacterInfo* glyph;
    int x, y;
    DWORD color;
};

// The glyphs of one line along the pen the layout advanced.
std::vector<PlacedGlyph> PlaceOnOneLine(const std::wstring& characters, const CGraphicTextInstance& line, int x,
                                        int y) {
    std::vector<PlacedGlyph> placed;
    int pen = x;
    for (size_t i = 0; i < line.GetGlyphs().size(); ++i) {
        placed.push_back({characters[i], line.GetGlyphs()[i], pen, y, line.GetGlyphColors()[i]});
        pen += static_cast<int>(line.GetGlyphs()[i]->advance);
    }
    return placed;
}

// The colour each pixel should show: with an outline, every glyph's ink moved one pixel left,
// right, up and down in the outline colour first; then every glyph drawn on its own, cut to its
// cell, any ink counting (the font page's rule).
std::vector<DWORD> ExpectedPicture(const std::vector<PlacedGlyph>& placed, bool outline = false,
                                   DWORD outlineColor = 0) {
    text::FontDesc desc;
    desc.faceUtf8 = "DejaVu Sans";
    desc.height = kFontHeight;
    auto font = text::CreateFont(desc);
    std::vector<DWORD> picture(kWidth * kHeight, 0);
    if (!font) return picture;
    std::vector<std::vector<bool>> inks;
    for (const PlacedGlyph& p : placed) {
        std::vector<bool>& ink = inks.emplace_back(static_cast<size_t>(p.glyph->width * p.glyph->height), false);
        text::Surface cell;
        if (!cell.Create(p.glyph->width, p.glyph->height)) continue;
        cell.SelectFont(font.get());
        cell.SetTextColor(0xFFFFFF);
        cell.SetBkColor(0);
        cell.TextOut(0, 0, std::wstring_view(&p.character, 1));
        for (size_t i = 0; i < ink.size(); ++i) ink[i] = (cell.GetPixels()[i] & 0xFF) != 0;
    }
    const auto paint = [&](int dx, int dy, const DWORD* color) {
        for (size_t g = 0; g < placed.size(); ++g) {
            const PlacedGlyph& p = placed[g];
            for (int row = 0; row < p.glyph->height; ++row) {
                for (int column = 0; column < p.glyph->width; ++column) {
                    if (inks[g][row * p.glyph->width + column])
                        picture[(p.y + row + dy) * kWidth + p.x + column + dx] = (color ? *color : p.color) & 0xFFFFFF;
                }
            }
        }
    };
    if (outline) {
        for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
            paint(dx, dy, &outlineColor);
    }
    paint(0, 0, nullptr);
    return picture;
}

class GraphicTextInstanceGLTest : public graphicstest::GLScreenTest {
protected:
    void SetUp() override { SetDefaultCodePage(1252); }
    void TearDown() override {
        SetDefaultCodePage(0);
        GLScreenTest::TearDown();
    }

    // Draws the text alone over black with point sampling; the presented picture.
    void DrawFrame(CGraphicTextInstance& text, std::vector<DWORD>* pixels) {
        DrawFrame2D(
            kWidth, kHeight,
            [&](CStateManager& states) {
                states.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
                states.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
                text.Render();
            },
            pixels);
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

    std::vector<DWORD> pixels;
    ASSERT_NO_FATAL_FAILURE(DrawFrame(line, &pixels));

    const std::vector<DWORD> expected = ExpectedPicture(PlaceOnOneLine(L"Torva", line, 100, 200 + 1));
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

TEST_F(GraphicTextInstanceGLTest, OutlinedTextWrappedOnTwoLinesHasTheOutlineAroundAllItsInk) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));

    CGraphicText font("DejaVu Sans:24.fnt");
    font.AddReference();
    ASSERT_FALSE(font.IsEmpty());
    CGraphicTextInstance text;
    text.SetTextPointer(&font);
    text.SetColor(0xFFFFFFFF);
    text.SetOutline(true);
    text.SetOutLineColor(0.0f, 0.0f, 1.0f, 1.0f);
    text.SetMultiLine(true);
    text.SetLimitWidth(100.0f);
    text.SetPosition(100.0f, 200.0f);
    const std::wstring characters = L"Torva rises again";
    text.SetValue("Torva |cffff0000rises|r again");
    text.Update();
    ASSERT_EQ(text.GetGlyphs().size(), characters.size());

    std::vector<DWORD> pixels;
    ASSERT_NO_FATAL_FAILURE(DrawFrame(text, &pixels));
    std::vector<uint32_t> picture(pixels.begin(), pixels.end());
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/outlined-text.png", kWidth, kHeight, picture));

    // A glyph that would end past the limit starts a line one glyph height lower.
    std::vector<PlacedGlyph> placed;
    float x = 100.0f, y = 201.0f;
    for (size_t i = 0; i < characters.size(); ++i) {
        const CGraphicFontTexture::SCharacterInfo& glyph = *text.GetGlyphs()[i];
        if (static_cast<float>(glyph.width) + x - 100.0f > 100.0f) {
            y += static_cast<float>(glyph.height);
            x = 100.0f;
        }
        placed.push_back({characters[i], &glyph, static_cast<int>(x), static_cast<int>(y), text.GetGlyphColors()[i]});
        x += glyph.advance;
    }
    ASSERT_GT(placed.back().y, placed.front().y);

    const std::vector<DWORD> expected = ExpectedPicture(placed, true, 0xFF0000FF);
    int white = 0, red = 0, blue = 0, wrong = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        if (expected[i] == kWhite) ++white;
        if (expected[i] == kRed) ++red;
        if (expected[i] == 0x0000FF) ++blue;
        if ((pixels[i] & 0xFFFFFF) != expected[i]) ++wrong;
    }
    EXPECT_GT(white, 5 * 20);
    EXPECT_GT(red, 5 * 20);
    EXPECT_GT(blue, 10 * 20);
    EXPECT_EQ(wrong, 0);

    text.Destroy();
    font.Release();
}

}  // namespace
