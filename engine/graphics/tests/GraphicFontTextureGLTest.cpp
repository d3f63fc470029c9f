// A word rendered with DejaVu into font pages on the OpenGL device and drawn glyph by glyph as
// the text instances draw it: the presented picture holds opaque white exactly where the
// glyphs' cells hold ink, and nothing elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/GraphicFontTexture.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/graphics/tests/GLDrawingStates.h"
#include "platform/text/Surface.h"
#include "tests/support/GLScreenFixture.h"

namespace {

// Draws a five-letter word through CGraphicFontTexture's pages on a real OpenGL screen and
// compares every presented pixel with a reference made separately by the platform text surface.
// PlacedGlyph ties each character's cached cell record to the pen position where the test draws
// it. The same list feeds both the drawn quads and ExpectedInk, so both sides agree on where each
// cell lies. Every glyph is requested before UpdateTexture, because pages reach the device only
// then. Each quad binds the page named by its record's index through SelectTexture before
// GetD3DTexture.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The same height is used for the font page's font, for the reference font and for the probe row
// below the word.
constexpr int kFontHeight = 24;

// info points into the font texture's own cache, so a PlacedGlyph is usable only while that
// CGraphicFontTexture lives. x and y give the top-left screen pixel of the glyph's cell.
struct PlacedGlyph {
    const CGraphicFontTexture::SCharacterInfo* info;
    wchar_t character;
    int x;
    int y;
};

// What the cells of the word should show: each character drawn on its own, cut to its cell,
// any ink counting (the font page's rule).
std::vector<bool> ExpectedInk(const std::vector<PlacedGlyph>& glyphs) {
    text::FontDesc desc;
    desc.faceUtf8 = "DejaVu Sans";
    desc.height = kFontHeight;
    auto font = text::CreateFont(desc);
    std::vector<bool> ink(kWidth * kHeight, false);
    // If the reference font cannot be made, the map stays all false, so the test then fails on its
    // ink count rather than crashing.
    if (!font) return ink;
    for (const PlacedGlyph& glyph : glyphs) {
        text::Surface cell;
        // A cell surface that cannot be created is skipped, and its pixels stay expected blank.
        if (!cell.Create(glyph.info->width, glyph.info->height)) continue;
        cell.SelectFont(font.get());
        cell.SetTextColor(0xFFFFFF);
        cell.SetBkColor(0);
        // Drawing at (0, 0) on a surface exactly the cell's size cuts off any ink outside the
        // cell, as the font page does.
        cell.TextOut(0, 0, std::wstring_view(&glyph.character, 1));
        for (int y = 0; y < glyph.info->height; ++y) {
            for (int x = 0; x < glyph.info->width; ++x) {
                // White text on black means any nonzero low byte is ink, and partly covered pixels
                // count fully. For example, texel (3, 5) of a glyph placed at (100, 200) marks
                // index 205 * 800 + 103.
                if (cell.GetPixels()[y * glyph.info->width + x] & 0xFF)
                    ink[(glyph.y + y) * kWidth + glyph.x + x] = true;
            }
        }
    }
    return ink;
}

using GraphicFontTextureGLTest = graphicstest::GLScreenTest;

TEST_F(GraphicFontTextureGLTest, AWordDrawnFromItsFontPagesShowsItsInk) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));

    CGraphicFontTexture font;
    ASSERT_TRUE(font.Create("DejaVu Sans", kFontHeight, false));
    const std::wstring word = L"Torva";
    std::vector<PlacedGlyph> glyphs;
    // Glyphs sit on one line at y = 200, starting at x = 100, and each moves the pen by its
    // advance truncated to an int.
    int pen = 100;
    for (wchar_t character : word) {
        const CGraphicFontTexture::SCharacterInfo* info = font.GetCharacterInfo(1252, character);
        ASSERT_NE(info, nullptr);
        glyphs.push_back({info, character, pen, 200});
        pen += static_cast<int>(info->advance);
    }
    // Called only after all five glyphs exist, so every page holding them is uploaded.
    ASSERT_TRUE(font.UpdateTexture());

    CScreen::SetClearColor(0.0f, 0.0f, 0.0f);
    CScreen::SetOrtho2D(static_cast<float>(kWidth), static_cast<float>(kHeight), 400.0f);
    ASSERT_TRUE(CScreen::Begin());
    CScreen::Clear();
    CStateManager& states = *CStateManager::InstancePtr();
    graphicstest::SetBlendedTextureStates(states);
    // With culling off, the strip's winding does not matter. Point filtering maps each texel to
    // exactly one pixel, which the exact white-or-black comparison below depends on.
    states.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    states.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    states.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    states.SetVertexShader(CGraphicBase::PDT_VERTEX_FVF);
    for (const PlacedGlyph& glyph : glyphs) {
        // The half-pixel shift lines texel centres up with pixel centres. A glyph at x = 100
        // starts its quad at 99.5 and ends it `width` pixels later.
        const float x0 = static_cast<float>(glyph.x) - 0.5f, y0 = static_cast<float>(glyph.y) - 0.5f;
        const float x1 = x0 + glyph.info->width, y1 = y0 + glyph.info->height;
        // The order top-left, bottom-left, top-right, bottom-right makes two triangles as a strip.
        // The texture corners come straight from the cell's normalised rectangle on its page.
        const SPDTVertex quad[4] = {
            {{x0, y0, 0.0f}, 0xFFFFFFFF, {glyph.info->left, glyph.info->top}},
            {{x0, y1, 0.0f}, 0xFFFFFFFF, {glyph.info->left, glyph.info->bottom}},
            {{x1, y0, 0.0f}, 0xFFFFFFFF, {glyph.info->right, glyph.info->top}},
            {{x1, y1, 0.0f}, 0xFFFFFFFF, {glyph.info->right, glyph.info->bottom}},
        };
        // The page must be selected before GetD3DTexture, which returns the selected page.
        font.SelectTexture(static_cast<uint32_t>(glyph.info->index));
        states.SetTexture(0, font.GetD3DTexture());
        ASSERT_TRUE(CGraphicBase::SetPDTStream(quad, 4));
        ASSERT_EQ(states.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    }
    states.SetTexture(0, nullptr);
    CScreen::End();
    CScreen::Show();

    UINT width = 0, height = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &pixels));
    ASSERT_EQ(width, static_cast<UINT>(kWidth));
    ASSERT_EQ(height, static_cast<UINT>(kHeight));

    const std::vector<bool> expected = ExpectedInk(glyphs);
    int inkPixels = 0, wrong = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        // Alpha is masked off, so only colour is compared.
        const DWORD rgb = pixels[i] & 0xFFFFFF;
        if (expected[i]) ++inkPixels;
        // Every pixel must be exactly opaque white where the reference has ink and exactly black
        // everywhere else.
        if (rgb != (expected[i] ? 0xFFFFFFu : 0u)) ++wrong;
    }
    EXPECT_GT(inkPixels, 5 * 20);  // five letters with real strokes
    EXPECT_EQ(wrong, 0);
    // Below the word there is nothing.
    EXPECT_EQ(pixels[(200 + kFontHeight + 2) * kWidth + 110] & 0xFFFFFF, 0u);
}

}  // namespace
