// The character shadow texture on the OpenGL device: Begin clears it to white, a dark quad drawn
// between Begin and End darkens it where it lies (and not the window), and End puts the window's
// target and viewport back: the texture, drawn afterwards into the window's right-hand part
// (beyond the shadow viewport's 127 pixels), shows both. The frame is saved as
// build/character-shadow.png.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PngWriter.h"
#include "world/map/MapOutdoor.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr DWORD kWindowColor = 0xFF2040C0;

struct STransformedVertex {
    float x, y, z, rhw;
    float u, v;
};

// A quad of pre-transformed vertices over the pixels [x0, x1) x [y0, y1), the whole texture on it.
void DrawQuad(float x0, float y0, float x1, float y1) {
    const STransformedVertex quad[4] = {{x0, y0, 0.5f, 1.0f, 0.0f, 0.0f},
                                        {x1, y0, 0.5f, 1.0f, 1.0f, 0.0f},
                                        {x0, y1, 0.5f, 1.0f, 0.0f, 1.0f},
                                        {x1, y1, 0.5f, 1.0f, 1.0f, 1.0f}};
    CStateManager& states = CStateManager::Instance();
    states.SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    states.SetRenderState(D3DRS_ZENABLE, FALSE);
    states.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    states.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(STransformedVertex));
}

using MapOutdoorShadowGLTest = graphicstest::GLScreenTest;

TEST_F(MapOutdoorShadowGLTest, TheShadowTextureIsClearedWhiteDarkenedByAQuadAndTheWindowComesBack) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    {
        CCameraManager cameras;
        auto map = std::make_unique<CMapOutdoor>();
        map->SetShadowTextureSize(128);
        map->CreateCharacterShadowTexture();
        ASSERT_NE(map->GetCharacterShadowTexture(), nullptr);
        CStateManager& states = CStateManager::Instance();

        CScreen::SetClearColor(0x20 / 255.0f, 0x40 / 255.0f, 0xC0 / 255.0f);
        ASSERT_TRUE(CScreen::Begin());
        CScreen::Clear();
        ASSERT_TRUE(map->BeginRenderCharacterShadowToTexture());
        states.SetTexture(0, nullptr);
        DrawQuad(10.0f, 10.0f, 50.0f, 50.0f);  // the texture factor's grey
        map->EndRenderCharacterShadowToTexture();

        // Taken now: the size set above made Begin create the texture again.
        IDirect3DTexture8* texture = map->GetCharacterShadowTexture();
        ASSERT_NE(texture, nullptr);
        states.SetTexture(0, texture);
        states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        DrawQuad(96.0f, 0.0f, 160.0f, 64.0f);
        states.SetTexture(0, nullptr);
        CScreen::End();
        CScreen::Show();

        UINT width = 0, height = 0;
        std::vector<DWORD> shown;
        ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &shown));
        ASSERT_EQ(width, static_cast<UINT>(kWidth));
        ASSERT_EQ(height, static_cast<UINT>(kHeight));
        std::vector<uint32_t> picture(shown.begin(), shown.end());
        EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/character-shadow.png", kWidth, kHeight, picture));

        const auto at = [&shown](int x, int y) { return shown[static_cast<size_t>(y) * kWidth + x]; };
        struct Probe {
            const char* what;
            int x, y;
            DWORD color;
            int tolerance;
        } probes[] = {
            {"the shadow's quad, in the texture", 111, 15, 0xFF808080, 10},
            {"the cleared texture", 146, 50, 0xFFFFFFFF, 4},
            {"the cleared texture's border", 100, 60, 0xFFFFFFFF, 4},
            {"the window where the shadow's quad would be", 30, 30, kWindowColor, 24},
            {"the window", 60, 100, kWindowColor, 24},
            {"the window below the texture", 130, 90, kWindowColor, 24},
        };
        for (const Probe& p : probes)
            EXPECT_TRUE(graphicstest::NearColor(at(p.x, p.y), p.color, p.tolerance))
                << p.what << " shows " << std::hex << at(p.x, p.y);
        map.reset();
    }
}

}  // namespace
