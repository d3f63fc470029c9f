// Textures of the OpenGL device: every format sampled back through the screen, DXT against
// the software decoder, locks of parts and levels, sampler states, render-target textures and
// the D3DX loader's textures drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/d3d8/D3DX8Tex.h"
#include "platform/d3d8/PixelCodec.h"
#include "platform/d3d8/gl/tests/GLDeviceFixture.h"
#include "tests/support/PngWriter.h"

namespace {

using namespace gltest;
using Bytes = std::vector<BYTE>;

void PutLittle(Bytes* out, DWORD value, UINT bytes) {
    for (UINT i = 0; i < bytes; ++i) out->push_back(static_cast<BYTE>(value >> (8 * i)));
}

Bytes Dxt1Block(WORD first, WORD second, DWORD indices) {
    Bytes block;
    PutLittle(&block, first, 2);
    PutLittle(&block, second, 2);
    PutLittle(&block, indices, 4);
    return block;
}

class GLTextureTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        // The texture alone, colour and alpha, one texel per pixel.
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    }

    // A texture whose top level holds the given bytes, rows of `pitch` bytes.
    D3DPtr<IDirect3DTexture8> MakeRaw(UINT width, UINT height, UINT levels, D3DFORMAT format, const Bytes& bytes,
                                      UINT pitch) {
        D3DPtr<IDirect3DTexture8> texture;
        EXPECT_EQ(m_device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, texture.Receive()), D3D_OK)
            << format;
        if (!texture) return texture;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(static_cast<UINT>(locked.Pitch), pitch);
        std::memcpy(locked.pBits, bytes.data(), bytes.size());
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        return texture;
    }

    // Fills a rectangle of a level with one ARGB colour in the level's format.
    void FillRect(IDirect3DTexture8* texture, UINT level, const RECT* rect, DWORD argb) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        const UINT width = rect ? rect->right - rect->left : desc.Width;
        const UINT height = rect ? rect->bottom - rect->top : desc.Height;
        const std::vector<DWORD> pixels(width * height, argb);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, rect, 0), D3D_OK);
        EncodePixels(desc.Format, pixels.data(), width, height, static_cast<BYTE*>(locked.pBits), locked.Pitch);
        ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
    }

    // Draws the texture's texels one per pixel at (left, top), then again with alpha as grey
    // `below` them, and reads both back as ARGB (the alpha from the grey).
    std::vector<DWORD> Sample(IDirect3DTexture8* texture, UINT width, UINT height) {
        m_device->SetTexture(0, texture);
        EXPECT_EQ(DrawScreenRect(0, 0, static_cast<float>(width), static_cast<float>(height), 0xFFFFFFFF), D3D_OK);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
        EXPECT_EQ(DrawScreenRect(0, 32, static_cast<float>(width), 32.f + height, 0xFFFFFFFF), D3D_OK);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        const std::vector<DWORD> screen = ReadBack();
        std::vector<DWORD> texels;
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x) {
                const DWORD colour = screen[y * kSize + x] & 0xFFFFFF;
                const DWORD alpha = screen[(32 + y) * kSize + x] & 0xFF;
                texels.push_back((alpha << 24) | colour);
            }
        }
        return texels;
    }

    // A PNG of the pixels made into a texture by the D3DX loader, magenta keyed out.
    D3DPtr<IDirect3DTexture8> LoadPng(UINT width, UINT height, const std::vector<DWORD>& pixels, bool withAlpha,
                                      D3DFORMAT format) {
        const std::vector<uint8_t> png = testsupport::EncodePng(width, height, pixels, withAlpha);
        D3DPtr<IDirect3DTexture8> texture;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device.Get(), png.data(), static_cast<UINT>(png.size()),
                                                      D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, format,
                                                      D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR,
                                                      0xFFFF00FF, nullptr, nullptr, texture.Receive()),
                  D3D_OK);
        return texture;
    }

    static ::testing::AssertionResult NearArgb(DWORD actual, DWORD expected, int tolerance) {
        const ::testing::AssertionResult colour = Near(actual, expected, tolerance);
        if (!colour) return colour;
        if (std::abs(Channel(actual, 24) - Channel(expected, 24)) > tolerance)
            return ::testing::AssertionFailure()
                   << "alpha " << Channel(actual, 24) << ", expected " << Channel(expected, 24);
        return ::testing::AssertionSuccess();
    }
};

// ---------------------------------------------------------------------------------------------

TEST_F(GLTextureTest, EachFormatSamplesToItsColour) {
    // Four texels of raw memory and what they read as; missing alpha reads 1.
    struct Case {
        D3DFORMAT format;
        UINT bytes;
        DWORD raw[4];
        DWORD expected[4];
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8,
         4,
         {0x80FF0000, 0xFF00FF00, 0x400000FF, 0x00FFFFFF},
         {0x80FF0000, 0xFF00FF00, 0x400000FF, 0x00FFFFFF}},
        {D3DFMT_X8R8G8B8,
         4,
         {0x00FF0000, 0x1200FF00, 0x000000FF, 0x00808080},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080}},
        {D3DFMT_R8G8B8, 3, {0xFF0000, 0x00FF00, 0x0000FF, 0x102030}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030}},
        {D3DFMT_R5G6B5, 2, {0xF800, 0x07E0, 0x001F, 0x8410}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF848284}},
        {D3DFMT_X1R5G5B5, 2, {0x7C00, 0x03E0, 0x001F, 0x4210}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF848484}},
        {D3DFMT_A1R5G5B5, 2, {0xFC00, 0x03E0, 0x801F, 0x4210}, {0xFFFF0000, 0x0000FF00, 0xFF0000FF, 0x00848484}},
        {D3DFMT_A4R4G4B4, 2, {0xFF00, 0x80F0, 0x400F, 0x0888}, {0xFFFF0000, 0x8800FF00, 0x440000FF, 0x00888888}},
    };
    for (const Case& c : cases) {
        // 2x2 texels: raw[0] raw[1] over raw[2] raw[3].
        Bytes bytes;
        for (DWORD raw : c.raw) PutLittle(&bytes, raw, c.bytes);
        const auto texture = MakeRaw(2, 2, 1, c.format, bytes, 2 * c.bytes);
        ASSERT_TRUE(texture);
        const std::vector<DWORD> texels = Sample(texture.Get(), 2, 2);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(NearArgb(texels[i], c.expected[i], 1)) << c.format << " texel " << i;
        // The software reader agrees with the driver.
        std::vector<DWORD> decoded;
        ASSERT_TRUE(DecodePixels(c.format, bytes.data(), static_cast<INT>(2 * c.bytes), 2, 2, &decoded));
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(NearArgb(decoded[i], c.expected[i], 1)) << c.format << " decoded " << i;
    }
}

TEST_F(GLTextureTest, DxtBlocksSampleAsTheSoftwareDecoderReadsThem) {
    // 8x4: a block in each mode, with indices 0..3 along the rows and down the columns.
    constexpr DWORD kIndices = 0x1B4EB1E4;  // rows 0 1 2 3 / 1 0 3 2 / 2 3 0 1 / 3 2 1 0
    const Bytes fourColours = Dxt1Block(0xF800, 0x041F, kIndices);
    const Bytes threeColours = Dxt1Block(0x041F, 0xFFE0, kIndices);
    const Bytes explicitAlpha = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    const Bytes eightAlphas = {250, 10, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    const Bytes sixAlphas = {20, 200, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::pair<D3DFORMAT, Bytes> cases[] = {
        {D3DFMT_DXT1, join({fourColours, threeColours})},
        {D3DFMT_DXT3, join({explicitAlpha, threeColours, explicitAlpha, fourColours})},
        {D3DFMT_DXT5, join({eightAlphas, fourColours, sixAlphas, threeColours})},
    };
    for (const auto& [format, bytes] : cases) {
        const auto texture = MakeRaw(8, 4, 1, format, bytes, static_cast<UINT>(bytes.size()));
        ASSERT_TRUE(texture);
        std::vector<DWORD> decoded;
        ASSERT_TRUE(DecodePixels(format, bytes.data(), static_cast<INT>(bytes.size()), 8, 4, &decoded));
        const std::vector<DWORD> texels = Sample(texture.Get(), 8, 4);
        for (int i = 0; i < 32; ++i) EXPECT_TRUE(NearArgb(texels[i], decoded[i], 1)) << format << " texel " << i;
        // DXT1's transparent entry (index 3 of the second block) reads as transparent black.
        if (format == D3DFMT_DXT1) {
            EXPECT_EQ(texels[7], 0u);
        }
    }
}

TEST_F(GLTextureTest, LocksOfPartsAndLevelsUpdateOnlyThem) {
    // A sub-rectangle of a 32-bit, a 24-bit and a DXT1 texture (on its block grid).
    const RECT inner{2, 3, 6, 5};
    const RECT block{4, 4, 8, 8};
    for (const auto& [format, rect] :
         {std::pair{D3DFMT_A8R8G8B8, inner}, std::pair{D3DFMT_R8G8B8, inner}, std::pair{D3DFMT_DXT1, block}}) {
        D3DPtr<IDirect3DTexture8> texture;
        ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, format, D3DPOOL_MANAGED, texture.Receive()), D3D_OK);
        if (format == D3DFMT_DXT1) {
            // Red blocks, then one green block through a lock of its rectangle.
            D3DLOCKED_RECT locked;
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
            for (int i = 0; i < 4; ++i)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + i * 8, Dxt1Block(0xF800, 0xF800, 0).data(), 8);
            texture->UnlockRect(0);
            ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), D3D_OK);
            std::memcpy(locked.pBits, Dxt1Block(0x07E0, 0x07E0, 0).data(), 8);
            texture->UnlockRect(0);
        } else {
            FillRect(texture.Get(), 0, nullptr, 0xFFFF0000);
            FillRect(texture.Get(), 0, &rect, 0xFF00FF00);
        }
        const std::vector<DWORD> texels = Sample(texture.Get(), 8, 8);
        for (LONG y = 0; y < 8; ++y) {
            for (LONG x = 0; x < 8; ++x) {
                const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                EXPECT_EQ(texels[y * 8 + x], inside ? 0xFF00FF00u : 0xFFFF0000u) << format << " at " << x << ", " << y;
            }
        }
    }
    // A DXT rectangle must start on the block grid.
    D3DPtr<IDirect3DTexture8> compressed;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, compressed.Receive()), D3D_OK);
    D3DLOCKED_RECT locked;
    const RECT offGrid{2, 0, 8, 4};
    EXPECT_EQ(compressed->LockRect(0, &locked, &offGrid, 0), D3DERR_INVALIDCALL);

    // Level 1 of a two-level texture is read when the picture is half the size and the mip
    // filter asks for levels; with MIPFILTER NONE only the top level is read.
    D3DPtr<IDirect3DTexture8> chain;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 2, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, chain.Receive()), D3D_OK);
    FillRect(chain.Get(), 0, nullptr, 0xFFFF0000);
    FillRect(chain.Get(), 1, nullptr, 0xFF0000FF);
    m_device->SetTexture(0, chain.Get());
    m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    ASSERT_EQ(DrawScreenRect(0, 0, 4, 4, 0xFFFFFFFF), D3D_OK);
    m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    ASSERT_EQ(DrawScreenRect(8, 0, 12, 4, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(Pixel(9, 1), 0xFFFF0000u);
}

TEST_F(GLTextureTest, AddressingFiltersAndAnisotropyFollowTheStage) {
    // Two texels, red and green, stretched over u -1..3 on eight pixels.
    const auto texture = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
    m_device->SetTexture(0, texture.Get());
    m_device->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF0000FF);
    constexpr DWORD R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF;
    const std::pair<DWORD, std::vector<DWORD>> cases[] = {
        {D3DTADDRESS_WRAP, {R, G, R, G, R, G, R, G}},
        {D3DTADDRESS_CLAMP, {R, R, R, G, G, G, G, G}},
        {D3DTADDRESS_BORDER, {B, B, R, G, B, B, B, B}},
        {D3DTADDRESS_MIRROR, {G, R, R, G, G, R, R, G}},
    };
    for (const auto& [mode, expected] : cases) {
        m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, mode);
        ASSERT_EQ(DrawScreenRect(0, 0, 8, 1, 0xFFFFFFFF, 0, -1.f, 0.f, 3.f, 1.f), D3D_OK);
        const std::vector<DWORD> screen = ReadBack();
        for (int x = 0; x < 8; ++x) EXPECT_EQ(screen[x], expected[x]) << "mode " << mode << " pixel " << x;
    }

    // Linear filtering between the two texels.
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    ASSERT_EQ(DrawScreenRect(0, 0, 4, 1, 0xFFFFFFFF), D3D_OK);
    EXPECT_TRUE(Near(Pixel(1, 0), Rgb(255 * 0.75, 255 * 0.25, 0), 2));

    // The anisotropy limit counts only under an anisotropic filter, and a limit of 1 filters
    // as linear: both draw a texture shown one to one exactly. (llvmpipe, which offers
    // anisotropy, takes several samples under a higher limit even one to one.)
    D3DCAPS8 caps;
    m_device->GetDeviceCaps(&caps);
    ASSERT_GT(caps.MaxAnisotropy, 1u);
    const auto pattern = MakeTexture(8, 8, Pattern(8, 8));
    m_device->SetTexture(0, pattern.Get());
    const std::tuple<DWORD, DWORD> settings[] = {{D3DTEXF_LINEAR, caps.MaxAnisotropy}, {D3DTEXF_ANISOTROPIC, 1}};
    for (const auto& [filter, limit] : settings) {
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
        m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
        m_device->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, limit);
        ASSERT_EQ(DrawScreenRect(0, 0, 8, 8, 0xFFFFFFFF), D3D_OK);
        const std::vector<DWORD> screen = ReadBack();
        for (UINT y = 0; y < 8; ++y)
            for (UINT x = 0; x < 8; ++x)
                EXPECT_EQ(screen[y * kSize + x], PatternTexel(x, y)) << "filter " << filter << " at " << x << ", " << y;
    }
}

TEST_F(GLTextureTest, RenderTargetTexturesKeepTheBackBuffersOrientation) {
    D3DPtr<IDirect3DTexture8> target;
    ASSERT_EQ(
        m_device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, target.Receive()),
        D3D_OK);
    D3DPtr<IDirect3DSurface8> surface, depth, backBuffer, backDepth;
    ASSERT_EQ(target->GetSurfaceLevel(0, surface.Receive()), D3D_OK);
    ASSERT_EQ(m_device->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, depth.Receive()), D3D_OK);
    ASSERT_EQ(m_device->GetRenderTarget(backBuffer.Receive()), D3D_OK);
    ASSERT_EQ(m_device->GetDepthStencilSurface(backDepth.Receive()), D3D_OK);

    // Only drawable surfaces become targets, with depth at least as large.
    D3DPtr<IDirect3DTexture8> plain;
    D3DPtr<IDirect3DSurface8> plainSurface, smallDepth;
    ASSERT_EQ(m_device->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, plain.Receive()), D3D_OK);
    plain->GetSurfaceLevel(0, plainSurface.Receive());
    ASSERT_EQ(m_device->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, smallDepth.Receive()), D3D_OK);
    EXPECT_EQ(m_device->SetRenderTarget(plainSurface.Get(), depth.Get()), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetRenderTarget(surface.Get(), smallDepth.Get()), D3DERR_INVALIDCALL);
    D3DPtr<IDirect3DTexture8> refused;
    EXPECT_EQ(
        m_device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT, refused.Receive()),
        D3DERR_INVALIDCALL);

    // Into the texture: blue, red in the top-left corner, and green at the bottom right drawn
    // behind a nearer grey square through the depth surface.
    ASSERT_EQ(m_device->SetRenderTarget(surface.Get(), depth.Get()), D3D_OK);
    D3DVIEWPORT8 viewport;
    m_device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 16u);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.f, 0), D3D_OK);
    m_device->SetTexture(0, nullptr);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    ASSERT_EQ(DrawScreenRect(0, 0, 8, 4, 0xFFFF0000), D3D_OK);
    ASSERT_EQ(DrawScreenRect(12, 12, 16, 16, 0xFF808080, 0, 0, 0, 1, 1, 0.2f), D3D_OK);
    ASSERT_EQ(DrawScreenRect(8, 12, 16, 16, 0xFF00FF00, 0, 0, 0, 1, 1, 0.6f), D3D_OK);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);

    // The texture's memory holds the top row first.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto texel = [&](int x, int y) {
        DWORD value;
        std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        return value | 0xFF000000;
    };
    EXPECT_EQ(texel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(texel(15, 0), 0xFF0000FFu);
    EXPECT_EQ(texel(8, 15), 0xFF00FF00u);
    EXPECT_EQ(texel(14, 14), 0xFF808080u);
    surface->UnlockRect();

    // Back to the back buffer, the texture drawn one to one shows the same picture.
    ASSERT_EQ(m_device->SetRenderTarget(backBuffer.Get(), backDepth.Get()), D3D_OK);
    D3DPtr<IDirect3DSurface8> current;
    m_device->GetRenderTarget(current.Receive());
    EXPECT_EQ(current.Get(), backBuffer.Get());
    m_device->SetTexture(0, target.Get());
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ASSERT_EQ(DrawScreenRect(20, 20, 36, 36, 0xFFFFFFFF), D3D_OK);
    const std::vector<DWORD> screen = ReadBack();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            DWORD expected = 0xFF0000FF;
            if (x < 8 && y < 4) expected = 0xFFFF0000;
            if (y >= 12 && x >= 8) expected = x >= 12 ? 0xFF808080 : 0xFF00FF00;
            EXPECT_EQ(screen[(20 + y) * kSize + 20 + x], expected) << x << ", " << y;
        }
    }

    // What was drawn converts like any surface (for machines that keep 16-bit copies).
    D3DPtr<IDirect3DTexture8> copy;
    D3DPtr<IDirect3DSurface8> copySurface;
    ASSERT_EQ(D3DXCreateTexture(m_device.Get(), 16, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, copy.Receive()),
              D3D_OK);
    copy->GetSurfaceLevel(0, copySurface.Receive());
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(copySurface.Get(), nullptr, nullptr, surface.Get(), nullptr, nullptr,
                                         D3DX_FILTER_NONE, 0),
              D3D_OK);
    ASSERT_EQ(copySurface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    WORD first;
    std::memcpy(&first, locked.pBits, 2);
    EXPECT_EQ(first, 0xFF00);
    copySurface->UnlockRect();
}

TEST_F(GLTextureTest, ScreenshotsReadARectangleOfTheBackBuffer) {
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    ASSERT_EQ(DrawScreenRect(10, 10, 20, 20, 0xFF336699), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3DPtr<IDirect3DSurface8> backBuffer;
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.Receive()), D3D_OK);
    // After Present the back buffer still holds the frame; a rectangle's rows are pitch apart,
    // blue, green and red at byte offsets 0, 1 and 2 of each pixel.
    const RECT rect{8, 9, 12, 11};
    D3DLOCKED_RECT locked;
    ASSERT_EQ(backBuffer->LockRect(&locked, &rect, D3DLOCK_READONLY), D3D_OK);
    auto* row1 = static_cast<BYTE*>(locked.pBits) + locked.Pitch;
    EXPECT_EQ(static_cast<BYTE*>(locked.pBits)[3 * 4 + 0], 0u);  // (11, 9): outside the square
    EXPECT_EQ(row1[3 * 4 + 0], 0x99);                            // (11, 10): inside
    EXPECT_EQ(row1[3 * 4 + 1], 0x66);
    EXPECT_EQ(row1[3 * 4 + 2], 0x33);
    EXPECT_EQ(row1[1 * 4 + 0], 0u);  // (9, 10): outside
    // Writing through a read-only lock changes nothing.
    row1[3 * 4 + 0] = 0;
    backBuffer->UnlockRect();
    EXPECT_EQ(Pixel(11, 10), 0xFF336699u);
}

TEST_F(GLTextureTest, LoadedImagesDrawWithTheirKeyedTexelsTransparent) {
    // A 4x4 PNG with an opaque magenta centre, drawn blended over grey.
    std::vector<DWORD> pixels(16, 0xFF2040C0);
    pixels[5] = pixels[6] = pixels[9] = pixels[10] = 0xFFFF00FF;
    const auto texture = LoadPng(4, 4, pixels, true, D3DFMT_UNKNOWN);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetLevelCount(), 3u);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.f, 0), D3D_OK);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_device->SetTexture(0, texture.Get());
    ASSERT_EQ(DrawScreenRect(0, 0, 4, 4, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(Pixel(0, 0), 0xFF2040C0u);
    EXPECT_EQ(Pixel(1, 1), 0xFF808080u);
    EXPECT_EQ(Pixel(3, 2), 0xFF2040C0u);
}

TEST_F(GLTextureTest, CompositeFrameIsSavedForInspection) {
    // A checkered floor: a 2x2 texture repeated, one texel over four pixels.
    const auto checker = MakeTexture(2, 2, {0xFFC0C0C0, 0xFF606060, 0xFF606060, 0xFFC0C0C0});
    m_device->SetTexture(0, checker.Get());
    ASSERT_EQ(DrawScreenRect(0, 0, 64, 64, 0xFFFFFFFF, 0, 0.f, 0.f, 8.f, 8.f), D3D_OK);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    // Top row: a red-to-transparent ramp in each 16-bit format, 8x8 pixels each.
    int left = 0;
    for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R8G8B8}) {
        D3DPtr<IDirect3DTexture8> ramp;
        ASSERT_EQ(m_device->CreateTexture(4, 1, 1, 0, format, D3DPOOL_MANAGED, ramp.Receive()), D3D_OK);
        const std::vector<DWORD> texels = {0xFFFF0000, 0xB0FF8000, 0x60FFFF00, 0x1000FF00};
        D3DLOCKED_RECT locked;
        ramp->LockRect(0, &locked, nullptr, 0);
        EncodePixels(format, texels.data(), 4, 1, static_cast<BYTE*>(locked.pBits), locked.Pitch);
        ramp->UnlockRect(0);
        m_device->SetTexture(0, ramp.Get());
        ASSERT_EQ(DrawScreenRect(static_cast<float>(left), 0, left + 12.f, 8, 0xFFFFFFFF), D3D_OK);
        left += 13;
    }

    // Second row: DXT1, DXT3 and DXT5 blocks, doubled.
    const Bytes colours = Dxt1Block(0xF800, 0x001F, 0x1B4EB1E4);
    const Bytes alphas[] = {
        {}, {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}, {255, 0, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA}};
    const D3DFORMAT compressed[] = {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5};
    for (int i = 0; i < 3; ++i) {
        Bytes block = alphas[i];
        block.insert(block.end(), colours.begin(), colours.end());
        const auto texture = MakeRaw(4, 4, 1, compressed[i], block, static_cast<UINT>(block.size()));
        m_device->SetTexture(0, texture.Get());
        ASSERT_EQ(DrawScreenRect(i * 10.f, 12, i * 10.f + 8, 20, 0xFFFFFFFF), D3D_OK);
    }

    // Bottom left: a picture drawn into a render-target texture, shown at twice its size.
    D3DPtr<IDirect3DTexture8> target;
    D3DPtr<IDirect3DSurface8> surface, backBuffer;
    ASSERT_EQ(
        m_device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, target.Receive()),
        D3D_OK);
    target->GetSurfaceLevel(0, surface.Receive());
    m_device->GetRenderTarget(backBuffer.Receive());
    ASSERT_EQ(m_device->SetRenderTarget(surface.Get(), nullptr), D3D_OK);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102040, 1.f, 0);
    m_device->SetTexture(0, nullptr);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    ASSERT_EQ(DrawScreenRect(0, 0, 8, 3, 0xFFFFFF00), D3D_OK);      // a bar along the top
    ASSERT_EQ(DrawScreenRect(10, 10, 16, 16, 0xFF20E040), D3D_OK);  // a square at the bottom right
    ASSERT_EQ(m_device->SetRenderTarget(backBuffer.Get(), nullptr), D3D_OK);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_device->SetTexture(0, target.Get());
    ASSERT_EQ(DrawScreenRect(0, 28, 32, 60, 0xFFFFFFFF), D3D_OK);

    // Bottom right: a loaded PNG whose magenta is keyed out, over the floor.
    std::vector<DWORD> picture(64, 0xFFFF00FF);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (std::abs(x - 3.5) + std::abs(y - 3.5) < 4)
                picture[y * 8 + x] = 0xFF2060F0 + static_cast<DWORD>(y * 0x100800);
    // Asked for with alpha, so the key makes the opaque file's magenta transparent.
    const auto loaded = LoadPng(8, 8, picture, false, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(loaded);
    m_device->SetTexture(0, loaded.Get());
    ASSERT_EQ(DrawScreenRect(36, 30, 60, 54, 0xFFFFFFFF), D3D_OK);

    const std::vector<DWORD> pixels = ReadBack();
    ASSERT_EQ(pixels.size(), kSize * kSize);
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/gl-texture-composite.png", kSize, kSize, pixels));
    EXPECT_EQ(pixels[1 * kSize + 1], 0xFFFF0000u);    // the first ramp's opaque end
    EXPECT_EQ(pixels[29 * kSize + 2], 0xFFFFFF00u);   // the target's bar, top left
    EXPECT_EQ(pixels[58 * kSize + 30], 0xFF20E040u);  // its square, bottom right
    EXPECT_EQ(pixels[31 * kSize + 37], 0xFFC0C0C0u);  // a keyed corner shows the floor
}

}  // namespace
