// Five actors of one race side by side on the OpenGL device, their grey skin drawn in each render
// mode: normal; blended at alpha 0, which leaves the background; blended at half alpha, half
// over the background; an added grey that brightens the skin; a modulated red that keeps only
// its red. The frame is saved as build/actor-render-modes.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PngWriter.h"
#include "world/actor/tests/ActorScene.h"

namespace actorscene {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 200;
constexpr DWORD kBackground = 0xFF203040;
constexpr DWORD kSkin = 0xFF808080;

class ActorRenderGLTest : public graphicstest::GLScreenTest, protected ActorWorld {
protected:
    void TearDown() override {
        Close();
        GLScreenTest::TearDown();
    }
};

TEST_F(ActorRenderGLTest, TheFourModesDrawTheSkinAsTheyShould) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    ASSERT_NO_FATAL_FAILURE(Open());

    using TSet = void (*)(CActorInstance&);
    const TSet normal = [](CActorInstance& actor) { actor.RestoreRenderMode(); };
    const TSet blend = [](CActorInstance& actor) { actor.SetBlendRenderMode(); };
    const TSet add = [](CActorInstance& actor) { actor.SetAddRenderMode(); };
    const TSet modulate = [](CActorInstance& actor) { actor.SetModulateRenderMode(); };
    struct Actor {
        float x;
        TSet mode;
        float alpha;
        DWORD expected;
    };
    const Actor actors[] = {
        {-120.0f, normal, 1.0f, kSkin},  {-60.0f, blend, 0.0f, kBackground},
        {0.0f, blend, 0.5f, 0xFF50585F},  // (skin + background) / 2
        {60.0f, add, 1.0f, 0xFFC0C0C0},  {120.0f, modulate, 1.0f, 0xFF800000},
    };
    std::vector<CActorInstance*> drawn;
    for (const Actor& a : actors) {
        CActorInstance& actor = MakeActor();
        actor.SetPixelPosition(D3DXVECTOR3(a.x, 0.0f, 0.0f));
        a.mode(actor);
        actor.SetAlphaValue(a.alpha);
        actor.Show();
        Frame(actor);
        drawn.push_back(&actor);
    }
    drawn[3]->SetAddColor(D3DXCOLOR(0.25f, 0.25f, 0.25f, 1.0f));
    drawn[4]->SetAddColor(D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));

    // From 300 in front of the row, level with the middle of the plates.
    CScreen::SetPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 10.0f, 1000.0f);
    CScreen::SetEyeCamera(0, -300, 40, 0, 0, 40, 0, 0, 1);
    CScreen::SetClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f);
    ASSERT_TRUE(CScreen::Begin());
    CScreen::Clear();
    CStateManager::Instance().SetRenderState(D3DRS_LIGHTING, FALSE);
    CStateManager::Instance().SetRenderState(D3DRS_FOGENABLE, FALSE);
    for (CActorInstance* actor : drawn) actor->Render();
    CScreen::End();
    CScreen::Show();
    UINT width = 0, height = 0;
    std::vector<DWORD> frame;
    ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &frame));
    ASSERT_EQ(width, static_cast<UINT>(kWidth));
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/actor-render-modes.png", kWidth, kHeight,
                                      std::vector<uint32_t>(frame.begin(), frame.end())));

    const D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    auto pixelAt = [&](float x, float z) {
        D3DXVECTOR3 screen;
        const D3DXVECTOR3 world(x, 0.0f, z);
        D3DXVec3Project(&screen, &world, &viewport, &CGraphicBase::ProjectionMatrix, &CGraphicBase::ViewMatrix,
                        &CGraphicBase::IdentityMatrix);
        const int px = std::clamp(static_cast<int>(screen.x), 0, kWidth - 1);
        const int py = std::clamp(static_cast<int>(screen.y), 0, kHeight - 1);
        return frame[static_cast<size_t>(py) * kWidth + px];
    };
    for (const Actor& a : actors) {
        const DWORD pixel = pixelAt(a.x, 40.0f);
        EXPECT_TRUE(graphicstest::NearColor(pixel, a.expected, 6))
            << a.x << ": " << std::hex << pixel << " for " << a.expected;
        // Beside each plate, the background.
        EXPECT_TRUE(graphicstest::NearColor(pixelAt(a.x + 25.0f, 40.0f), kBackground, 6)) << a.x;
    }
}

}  // namespace
}  // namespace actorscene
