// A projectile trail on the OpenGL device: three points along x seen from the front, a ribbon
// of constant width in opaque green added onto the background. One point draws nothing. The
// frame is saved as build/fly_trace.png.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PngWriter.h"
#include "world/actor/FlyTrace.h"
#include "world/actor/FlyingData.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// The background with opaque green added: red and blue stay, green saturates.
constexpr DWORD kBackground = 0xFF203040;
constexpr DWORD kAdded = 0xFF20FF40;

class FlyTraceGLTest : public graphicstest::GLScreenTest {
protected:
    // Draws the trail alone on the background; the frame read back.
    std::vector<DWORD> Draw(CFlyTrace& trace) {
        CScreen::SetClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f);
        EXPECT_TRUE(CScreen::Begin());
        CScreen::Clear();
        trace.Render();
        CScreen::End();
        CScreen::Show();
        UINT width = 0, height = 0;
        std::vector<DWORD> frame;
        EXPECT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &frame));
        EXPECT_EQ(width, static_cast<UINT>(kWidth));
        return frame;
    }
    // The pixel where the world point (x, 0, z) shows through the test's camera; 0 off screen.
    DWORD PixelAt(const std::vector<DWORD>& frame, float x, float z) {
        D3DXMATRIX projection, identity;
        D3DXMatrixPerspectiveFovRH(&projection, D3DXToRadian(kFieldOfView), static_cast<float>(kWidth) / kHeight, kNear,
                                   kFar);
        D3DXMatrixIdentity(&identity);
        const D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        const D3DXVECTOR3 point(x, 0.0f, z);
        D3DXVECTOR3 screen;
        D3DXVec3Project(&screen, &point, &viewport, &projection,
                        &CCameraManager::Instance().GetCurrentCamera()->GetViewMatrix(), &identity);
        const int px = static_cast<int>(screen.x), py = static_cast<int>(screen.y);
        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight || frame.size() != size_t{kWidth} * kHeight) return 0;
        return frame[py * kWidth + px];
    }

    static constexpr float kFieldOfView = 60.0f;
    static constexpr float kNear = 10.0f;
    static constexpr float kFar = 5000.0f;
};

TEST_F(FlyTraceGLTest, TheTrailIsACameraFacingRibbonAddedOntoTheScene) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    CTimer timer;
    timer.SetRealTimeMode(false);
    timer.Advance();
    CCameraManager cameras;
    cameras.GetCurrentCamera()->SetViewParams(D3DXVECTOR3(0.0f, -300.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                              D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    CScreen::SetPerspective(kFieldOfView, static_cast<float>(kWidth) / kHeight, kNear, kFar);
    CScreen::UpdateViewMatrix();
    CScreen::BuildViewFrustum();
    CStateManager::Instance().SetRenderState(D3DRS_FOGENABLE, FALSE);

    SFlyAttachData attach;
    attach.hasTail = true;
    attach.tailColor = 0xFF00FF00;
    attach.tailLength = 1.0f;
    attach.tailSize = 10.0f;
    attach.tailShapeRect = true;
    CFlyTrace* trace = CFlyTrace::New();
    trace->Create(attach);
    trace->UpdateNewPosition(D3DXVECTOR3(60.0f, 0.0f, 0.0f));
    const std::vector<DWORD> single = Draw(*trace);
    EXPECT_TRUE(graphicstest::NearColor(PixelAt(single, 30.0f, 0.0f), kBackground, 4));

    trace->UpdateNewPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    trace->UpdateNewPosition(D3DXVECTOR3(-60.0f, 0.0f, 0.0f));
    const std::vector<DWORD> frame = Draw(*trace);
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/fly_trace.png", kWidth, kHeight,
                                      std::vector<uint32_t>(frame.begin(), frame.end())));
    struct Case {
        float x, z;
        DWORD color;
    };
    // Inside the band along both segments; above, below and past its ends the scene shows.
    const Case cases[] = {
        {-30.0f, 0.0f, kAdded},     {30.0f, 0.0f, kAdded},       {0.0f, 7.0f, kAdded},
        {30.0f, -7.0f, kAdded},     {0.0f, 15.0f, kBackground},  {0.0f, -15.0f, kBackground},
        {80.0f, 0.0f, kBackground}, {-80.0f, 0.0f, kBackground},
    };
    for (const Case& c : cases) {
        const DWORD pixel = PixelAt(frame, c.x, c.z);
        EXPECT_TRUE(graphicstest::NearColor(pixel, c.color, 10))
            << c.x << ", " << c.z << ": " << std::hex << pixel << " for " << c.color;
    }
    CFlyTrace::Delete(trace);
    CFlyTrace::DestroyPool();
}

}  // namespace
