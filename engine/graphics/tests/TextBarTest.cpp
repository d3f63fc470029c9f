// Text bars over a recording device with fonts of fixed metrics (cell 10 x 16, ink 8 wide,
// advance 9): the grid of block textures, uploads of the surface, and clipped drawing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Locale.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/TextBar.h"
#include "platform/text/FixedFont.h"
#include "tests/support/GraphicDeviceFixture.h"

namespace {

// Each test starts with a created device, code page 1252 as the default and an empty call record;
// TearDown sets the code page back to 0 before the device fixture goes.
class TextBarTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        SetDefaultCodePage(1252);
        // Clearing after Create leaves only the test's own calls, so counts such as the
        // CreateTexture calls of the first test start at zero.
        Device().ClearCalls();
    }
    void TearDown() override {
        SetDefaultCodePage(0);
        GraphicDeviceFixture::TearDown();
    }

    // Reads one 32-bit texel of mip level 0 in the block's own texture coordinates, so x 1 of the
    // second block of a 300-wide bar is bar x 257.
    static uint32_t Texel(const CBlockTexture& block, int x, int y) {
        D3DLOCKED_RECT locked{};
        IDirect3DTexture8* texture = block.GetD3DTexture();
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Pitch counts bytes per row, so the row offset is added to a byte pointer before the row
        // is indexed in 32-bit texels.
        const uint32_t texel =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
        texture->UnlockRect(0);
        return texel;
    }

    // The corners of the quads drawn by the bar, in the order top-left, bottom-left, top-right,
    // bottom-right.
    std::vector<std::vector<SPDTVertex>> RenderQuads(CDibBar& bar, int32_t x, int32_t y) {
        CScreen::Begin();
        // Cleared after Begin so that only the draws made by Render are collected.
        Device().ClearCalls();
        bar.Render(x, y);
        CScreen::End();
        std::vector<std::vector<SPDTVertex>> quads;
        for (const RecordedCall* draw : Device().CallsOf(D3DCall::DrawIndexedPrimitive)) {
            const std::vector<SPDTVertex> drawn = draw->Vertices<SPDTVertex>();  // one per index
            EXPECT_EQ(draw->indices, (std::vector<DWORD>{0, 2, 1, 2, 3, 1}));
            // With indices 0, 2, 1, 2, 3, 1 expanded one vertex per index, elements 0, 2, 1 and 4
            // are vertices 0 to 3; draws of any other length are not taken as quads.
            if (drawn.size() == 6) quads.push_back({drawn[0], drawn[2], drawn[1], drawn[4]});
        }
        return quads;
    }

    text::ScopedFixedFonts m_fonts;
};

TEST_F(TextBarTest, ABarIsSplitIntoFullBlocksAndPowerOfTwoRemainders) {
    struct Block {
        RECT rect;
        uint32_t width, height;
    };
    struct Case {
        uint32_t width, height;
        std::vector<Block> blocks;
    };
    // Blocks are at most 256 texels each way, and a remainder's texture is rounded up to a power
    // of two: 300 x 20 is 256 + 44 wide, with 44 going to 64 and 20 to 32; 600 x 300 gives columns
    // of 256, 256 and 88 (texture 128) and rows of 256 and 44 (texture 64).
    const Case cases[] = {
        {300, 20, {{{0, 0, 256, 20}, 256, 32}, {{256, 0, 300, 20}, 64, 32}}},
        {256, 256, {{{0, 0, 256, 256}, 256, 256}}},
        {600,
         300,
         {{{0, 0, 256, 256}, 256, 256},
          {{256, 0, 512, 256}, 256, 256},
          {{512, 0, 600, 256}, 128, 256},
          {{0, 256, 256, 300}, 256, 64},
          {{256, 256, 512, 300}, 256, 64},
          {{512, 256, 600, 300}, 128, 64}}},
        {1, 1, {{{0, 0, 1, 1}, 1, 1}}},
    };
    for (const Case& c : cases) {
        Device().ClearCalls();
        CDibBar bar;
        ASSERT_TRUE(bar.Create(nullptr, c.width, c.height));
        ASSERT_EQ(bar.GetBlocks().size(), c.blocks.size()) << c.width << "x" << c.height;
        const std::vector<const RecordedCall*> created = Device().CallsOf(D3DCall::CreateTexture);
        // One CreateTexture per block, in block order, so created[i] belongs to block i.
        ASSERT_EQ(created.size(), c.blocks.size());
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const CBlockTexture& block = *bar.GetBlocks()[i];
            const RECT& rect = block.GetRect();
            EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}),
                      (std::vector<LONG>{c.blocks[i].rect.left, c.blocks[i].rect.top, c.blocks[i].rect.right,
                                         c.blocks[i].rect.bottom}))
                << c.width << "x" << c.height << " block " << i;
            EXPECT_EQ(block.GetTextureWidth(), c.blocks[i].width);
            EXPECT_EQ(block.GetTextureHeight(), c.blocks[i].height);
            EXPECT_EQ(created[i]->Arg(0), c.blocks[i].width);
            EXPECT_EQ(created[i]->Arg(1), c.blocks[i].height);
            EXPECT_EQ(created[i]->Arg(2), 0u);  // a full chain
            EXPECT_EQ(created[i]->Arg(4), DWORD{D3DFMT_A8R8G8B8});
            EXPECT_EQ(created[i]->Arg(5), DWORD{D3DPOOL_MANAGED});
        }
    }
    // Zero stays zero and an exact power of two is kept; anything else goes up to the next power.
    EXPECT_EQ(CDibBar::NextPowerOfTwo(0), 0u);
    EXPECT_EQ(CDibBar::NextPowerOfTwo(1), 1u);
    EXPECT_EQ(CDibBar::NextPowerOfTwo(3), 4u);
    EXPECT_EQ(CDibBar::NextPowerOfTwo(128), 128u);
    EXPECT_EQ(CDibBar::NextPowerOfTwo(129), 256u);
}

TEST_F(TextBarTest, ASurfaceThatCannotBeMadeFailsTheBarAndABlockThatCannotBeMadeIsLeftOut) {
    CDibBar empty;
    // A zero width and a width of 20000 both fail Create, and the failed calls leave no blocks.
    EXPECT_FALSE(empty.Create(nullptr, 0, 20));
    EXPECT_FALSE(empty.Create(nullptr, 20000, 20));
    EXPECT_TRUE(empty.GetBlocks().empty());

    // Only the first CreateTexture fails, so the block at 0-256 is dropped while the bar is still
    // made from the block that starts at 256.
    Device().Script().FailNext(D3DCall::CreateTexture, D3DERR_OUTOFVIDEOMEMORY);
    CDibBar bar;
    ASSERT_TRUE(bar.Create(nullptr, 300, 20));
    ASSERT_EQ(bar.GetBlocks().size(), 1u);
    EXPECT_EQ(bar.GetBlocks()[0]->GetRect().left, 256);
}

TEST_F(TextBarTest, TextIsUploadedOpaqueInItsColourAndBlackStaysTransparent) {
    CTextBar bar(16, false);
    ASSERT_TRUE(bar.Create(nullptr, 300, 20));
    ASSERT_EQ(bar.GetBlocks().size(), 2u);
    const CBlockTexture& left = *bar.GetBlocks()[0];
    const CBlockTexture& right = *bar.GetBlocks()[1];

    bar.SetTextColor(255, 0, 0);
    bar.TextOut(250, 2, "a");  // ink from x 250 to 257, across the blocks' edge
    // Opaque red in A8R8G8B8; x 1 of the right block is bar x 257, the ink's last column.
    EXPECT_EQ(Texel(left, 252, 5), 0xFFFF0000u);
    EXPECT_EQ(Texel(right, 1, 5), 0xFFFF0000u);
    EXPECT_EQ(Texel(left, 100, 5), 0u);
    EXPECT_EQ(Texel(right, 50, 5), 0u);  // beyond the block's 44 x 20
    // Row 25 lies in the texture's padding below the bar's 20 rows.
    EXPECT_EQ(Texel(right, 1, 25), 0u);

    // Black ink reads back as 0, the same as no ink.
    bar.SetTextColor(0, 0, 0);
    bar.TextOut(10, 2, "a");
    EXPECT_EQ(Texel(left, 12, 5), 0u);

    bar.ClearBar();
    EXPECT_EQ(Texel(left, 252, 5), 0u);
    EXPECT_EQ(Texel(right, 1, 5), 0u);

    SIZE size{};
    bar.GetTextExtent("ab", &size);
    // Two advances of 9, and the cell's height of 16.
    EXPECT_EQ(size.cx, 18);
    EXPECT_EQ(size.cy, 16);

    CTextBar big(20, true);
    ASSERT_TRUE(big.Create(nullptr, 64, 32));
    const std::vector<text::FontDesc>& fonts = m_fonts.Backend().Created();
    // One font per bar, in the order the bars were made: 16 and normal for the first bar, then 20
    // and bold.
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].height, 16);
    EXPECT_EQ(fonts[0].weight, text::FW_NORMAL);
    EXPECT_EQ(fonts[0].charset, GetCharsetFromCodePage(1252));
    EXPECT_EQ(fonts[1].height, 20);
    EXPECT_EQ(fonts[1].weight, text::FW_BOLD);
}

TEST_F(TextBarTest, ClippingCutsTheQuadsAndTheirTextureCoordinates) {
    CDibBar bar;
    ASSERT_TRUE(bar.Create(nullptr, 300, 20));

    std::vector<std::vector<SPDTVertex>> quads = RenderQuads(bar, 10, 10);
    ASSERT_EQ(quads.size(), 2u);
    // A corner is the bar's position plus the block's offset, less half a pixel.
    EXPECT_EQ(quads[1][0].position.x, 10 + 256 - 0.5f);
    EXPECT_EQ(quads[1][3].position.x, 10 + 256 + 64 - 0.5f);  // the texture's width, not the block's
    EXPECT_EQ(quads[1][3].position.y, 10 + 32 - 0.5f);
    const DeviceState& state = *Device().Last(D3DCall::DrawIndexedPrimitive)->state;
    EXPECT_EQ(state.textures[0], bar.GetBlocks()[1]->GetD3DTexture());
    EXPECT_EQ(state.textures[1], nullptr);
    EXPECT_EQ(state.vertexShader, 0x142u);

    // The clip is in screen coordinates. With the bar at 10,10, its left edge 100 is bar x 90, so
    // u is 90/256, and its top 15 is row 5, so v is 5/32. Its right edge 200 is bar x 190, 66
    // short of 256, and its bottom 25 is row 15, 17 short of 32.
    bar.SetClipRect({100, 15, 200, 25});
    quads = RenderQuads(bar, 10, 10);
    ASSERT_EQ(quads.size(), 1u);  // the second block starts right of the clip
    const std::vector<SPDTVertex>& quad = quads[0];
    EXPECT_EQ(quad[0].position.x, 99.5f);
    EXPECT_EQ(quad[0].position.y, 14.5f);
    EXPECT_EQ(quad[3].position.x, 199.5f);
    EXPECT_EQ(quad[3].position.y, 24.5f);
    EXPECT_FLOAT_EQ(quad[0].texCoord.x, 90.0f / 256.0f);
    EXPECT_FLOAT_EQ(quad[0].texCoord.y, 5.0f / 32.0f);
    EXPECT_FLOAT_EQ(quad[3].texCoord.x, 1.0f - 66.0f / 256.0f);
    EXPECT_FLOAT_EQ(quad[3].texCoord.y, 1.0f - 17.0f / 32.0f);
    EXPECT_FLOAT_EQ(quad[1].texCoord.y, 1.0f - 17.0f / 32.0f);
    EXPECT_FLOAT_EQ(quad[2].texCoord.x, 1.0f - 66.0f / 256.0f);
    EXPECT_EQ(quad[0].diffuse, 0xFFFFFFFFu);

    // With its textures' widths, the bar covers screen x 10 to 330, all of it left of 400.
    bar.SetClipRect({400, 0, 500, 100});  // hides the whole bar
    EXPECT_TRUE(RenderQuads(bar, 10, 10).empty());
}

}  // namespace
