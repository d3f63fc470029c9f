// A weapon trail on the OpenGL device: a straight swing from left (newest) to right (oldest),
// the weapon upright. The band must show the trail's blue-green blended at about 30 % at the
// newest tip, fading towards the base and towards the old end, over an untouched background.
// The frame is saved as build/weapon_trace.png.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PngWriter.h"
#include "world/actor/WeaponTrace.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr DWORD kBackground = 0xFF203040;
constexpr DWORD kTrailColor = 0xFF4DCCFF;

// The background with the trail's colour over it at the alpha.
DWORD Blend(float alpha) {
    DWORD result = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const float under = (kBackground >> shift) & 0xFF, over = (kTrailColor >> shift) & 0xFF;
        result |= static_cast<DWORD>(std::lround(under + (over - under) * alpha)) << shift;
    }
    return result;
}

class SwungTrace : public CWeaponTrace {
public:
    // Base at z = -20, tip at z = 20; the newest pair at x = -40, the oldest 0.17 s old at 40.
    SwungTrace() {
        m_baseSamples = {{0.0f, D3DXVECTOR3(-40.0f, 0.0f, -20.0f)}, {0.17f, D3DXVECTOR3(40.0f, 0.0f, -20.0f)}};
        m_tipSamples = {{0.0f, D3DXVECTOR3(-40.0f, 0.0f, 20.0f)}, {0.17f, D3DXVECTOR3(40.0f, 0.0f, 20.0f)}};
    }
};

using WeaponTraceGLTest = graphicstest::GLScreenTest;

TEST_F(WeaponTraceGLTest, TheTrailIsATranslucentBandFadingFromTheNewestTip) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    CCameraManager cameras;
    CCamera& camera = *cameras.GetCurrentCamera();
    camera.SetViewParams(D3DXVECTOR3(0.0f, -100.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                         D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    CStateManager& states = CStateManager::Instance();
    D3DXMATRIX projection, identity;
    D3DXMatrixPerspectiveFovRH(&projection, D3DX_PI / 3, static_cast<float>(kWidth) / kHeight, 1.0f, 5000.0f);
    D3DXMatrixIdentity(&identity);
    states.SetTransform(D3DTS_VIEW, &camera.GetViewMatrix());
    states.SetTransform(D3DTS_PROJECTION, &projection);
    states.SetRenderState(D3DRS_FOGENABLE, FALSE);

    SwungTrace trace;
    CScreen::SetClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f);
    ASSERT_TRUE(CScreen::Begin());
    CScreen::Clear();
    trace.Render();
    CScreen::End();
    CScreen::Show();
    UINT width = 0, height = 0;
    std::vector<DWORD> frame;
    ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &frame));
    ASSERT_EQ(width, static_cast<UINT>(kWidth));
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/weapon_trace.png", kWidth, kHeight,
                                      std::vector<uint32_t>(frame.begin(), frame.end())));

    D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    auto pixelAt = [&](float x, float z) {
        const D3DXVECTOR3 point(x, 0.0f, z);
        D3DXVECTOR3 screen;
        D3DXVec3Project(&screen, &point, &viewport, &projection, &camera.GetViewMatrix(), &identity);
        return frame[static_cast<int>(screen.y) * kWidth + static_cast<int>(screen.x)];
    };
    struct Case {
        float x, z;
        DWORD color;
    };
    // Along the band the tip's alpha falls with age (a quarter of the way: d = 0.24, about 13 %),
    // and down the band towards the clear base.
    const Case cases[] = {
        {-39.0f, 19.0f, Blend(0.3f * 0.975f)},
        {-39.0f, 0.0f, Blend(0.15f)},
        {-39.0f, -19.0f, Blend(0.0f)},
        {-20.0f, 19.0f, Blend(0.125f)},
        {30.0f, 19.0f, Blend(0.0f)},
        {-45.0f, 0.0f, kBackground},
        {0.0f, 25.0f, kBackground},
    };
    for (const Case& c : cases) {
        const DWORD pixel = pixelAt(c.x, c.z);
        EXPECT_TRUE(graphicstest::NearColor(pixel, c.color, 10))
            << c.x << ", " << c.z << ": " << std::hex << pixel << " for " << c.color;
    }
}

}  // namespace
