// A sword dropped on the OpenGL device and drawn by the ground items once it has landed, seen
// from straight above: the grey blade lies flat over its end position, the ground around it
// stays the clear colour. The frame is saved as build/ground-item.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "client/player/PythonItem.h"
#include "engine/base/Random.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PngWriter.h"
#include "world/actor/tests/ActorScene.h"

namespace {

constexpr int kSize = 200;
constexpr DWORD kBackground = 0xFF203040;
constexpr DWORD kBlade = 0xFFC0C0C0;  // the sword's texture
constexpr uint32_t kSword = 10;

class GroundItemGLTest : public graphicstest::GLScreenTest, protected actorscene::ActorWorld {
protected:
    void TearDown() override {
        m_ground.Destroy();
        Close();
        GLScreenTest::TearDown();
    }
    CPythonItem m_ground;
};

TEST_F(GroundItemGLTest, ALandedItemLiesFlatOverItsPlace) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kSize, kSize));
    ASSERT_NO_FATAL_FAILURE(Open());
    MakeItem(kSword, CItemData::ITEM_TYPE_WEAPON, 0);
    SetRandomSeed(3);
    m_ground.CreateItem(1, kSword, 0, 0.0f, 0.0f, 0.0f);
    for (uint32_t step : {0u, 150u, 151u}) {
        AdvanceClock(step);
        m_ground.Update(POINT{0, 0});
    }

    // From 60 above the resting place (the ground is at 0, the item's centre at 10).
    CScreen::SetPerspective(60.0f, 1.0f, 5.0f, 500.0f);
    CScreen::SetEyeCamera(0, 0, 70, 0, 0, 10, 0, 1, 0);
    CScreen::SetClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f);
    ASSERT_TRUE(CScreen::Begin());
    CScreen::Clear();
    CStateManager::Instance().SetRenderState(D3DRS_LIGHTING, FALSE);
    CStateManager::Instance().SetRenderState(D3DRS_FOGENABLE, FALSE);
    CStateManager::Instance().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);  // face up or down
    m_ground.Render();
    CScreen::End();
    CScreen::Show();
    UINT width = 0, height = 0;
    std::vector<DWORD> frame;
    ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &frame));
    ASSERT_EQ(width, static_cast<UINT>(kSize));
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/ground-item.png", kSize, kSize,
                                      std::vector<uint32_t>(frame.begin(), frame.end())));

    const D3DVIEWPORT8 viewport{0, 0, kSize, kSize, 0.0f, 1.0f};
    auto pixelAt = [&](const D3DXVECTOR3& world) {
        D3DXVECTOR3 screen;
        D3DXVec3Project(&screen, &world, &viewport, &CGraphicBase::ProjectionMatrix, &CGraphicBase::ViewMatrix,
                        &CGraphicBase::IdentityMatrix);
        const int px = std::clamp(static_cast<int>(screen.x), 0, kSize - 1);
        const int py = std::clamp(static_cast<int>(screen.y), 0, kSize - 1);
        return frame[static_cast<size_t>(py) * kSize + px];
    };
    // The blade's middle over the end position, and its tip 15 along the blade from there.
    const CGraphicThingInstance* model = m_ground.GetGroundItemModel(1);
    ASSERT_NE(model, nullptr);
    D3DXVECTOR3 middle, tip;
    const D3DXVECTOR3 localMiddle(0, 0, 15), localTip(0, 0, 27);
    D3DXVec3TransformCoord(&middle, &localMiddle, &model->GetTransform());
    D3DXVec3TransformCoord(&tip, &localTip, &model->GetTransform());
    EXPECT_NEAR(middle.x, 0.0f, 0.01f);
    EXPECT_NEAR(middle.y, 0.0f, 0.01f);
    EXPECT_NEAR(middle.z, 10.0f, 3.0f);
    EXPECT_NEAR(tip.z, 10.0f, 3.0f);  // lying down, not standing
    for (const D3DXVECTOR3& point : {middle, tip})
        EXPECT_TRUE(graphicstest::NearColor(pixelAt(point), kBlade, 8)) << std::hex << pixelAt(point);
    // Across the blade, 10 to its side, the ground.
    const D3DXVECTOR3 along = tip - middle;
    const D3DXVECTOR3 side = D3DXVECTOR3(-along.y, along.x, 0.0f) * (10.0f / 12.0f);
    EXPECT_TRUE(graphicstest::NearColor(pixelAt(middle + side), kBackground, 8)) << std::hex << pixelAt(middle + side);
    EXPECT_TRUE(graphicstest::NearColor(frame[0], kBackground, 8));
}

}  // namespace
