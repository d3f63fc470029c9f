// Three characters side by side on the OpenGL device, drawn by the character manager: two
// standing, the third a third of a second into its fade-out, so half over the background. The
// frame is saved as build/character-manager-render.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "client/character/tests/CharacterWorld.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PngWriter.h"

namespace {

using namespace charactertest;

// The frame size; the pixel lookups below clamp into it.
constexpr int kWidth = 400;
constexpr int kHeight = 200;
// Matches the clear colour set later: channels 0x20, 0x30, 0x40 with full alpha.
constexpr DWORD kBackground = 0xFF203040;
// The expected colour for standing characters.
constexpr DWORD kSkin = 0xFFC08040;  // the fixture's texture

class CharacterRenderGLTest : public graphicstest::GLScreenTest {
protected:
    // The world is released before the screen's teardown, so the characters go while the device
    // still exists.
    void TearDown() override {
        m_world.reset();
        GLScreenTest::TearDown();
    }
    // Advances the clock and updates and deforms the characters, without drawing them.
    void Frame(uint32_t milliseconds) {
        m_world->Tick(milliseconds);
        m_world->Manager().Update();
        m_world->Manager().Deform();
    }

    std::unique_ptr<CCharacterWorld> m_world;
};

// Blends each colour channel as a * t + b * (1 - t) and rounds. For example, with skin 0xC0 and
// background 0x20 at t = 0.52: 192 * 0.52 + 32 * 0.48 = 115.2, giving 115. Alpha is forced to
// 0xFF.
DWORD Mix(DWORD a, DWORD b, float t) {
    const auto channel = [&](int shift) {
        const float x = static_cast<float>((a >> shift) & 0xFF), y = static_cast<float>((b >> shift) & 0xFF);
        return static_cast<DWORD>(x * t + y * (1.0f - t) + 0.5f) << shift;
    };
    return 0xFF000000 | channel(16) | channel(8) | channel(0);
}

TEST_F(CharacterRenderGLTest, TwoStandingCharactersAndOneFadingOut) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    m_world = std::make_unique<CCharacterWorld>(SBodySize{}, false);
    ASSERT_TRUE(m_world->IsReady());
    CPythonCharacterManager& characters = m_world->Manager();
    const float xs[] = {-120.0f, 0.0f, 120.0f};
    // Vids 1 to 3 stand at x -120, 0 and 120, the same xs the pixel checks use.
    for (uint32_t vid = 1; vid <= 3; ++vid)
        ASSERT_NE(characters.CreateInstance(
                      CCharacterWorld::Info(vid, kMonsterRace, 0, static_cast<int32_t>(xs[vid - 1]), 0)),
                  nullptr);
    // 40 frames of 16 ms each is 640 ms.
    for (int frame = 0; frame < 40; ++frame) Frame(16);  // faded in
    characters.DeleteInstanceByFade(3);
    // 20 frames of 16 ms is the 0.32 s of fade used in the expected blend.
    for (int frame = 0; frame < 20; ++frame) Frame(16);  // 320 ms of fading
    // A character that is fading out is already counted as dead.
    ASSERT_TRUE(characters.IsDeadVID(3));

    // From 300 in front of the row, level with the middle of the plates.
    CScreen::SetPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 10.0f, 1000.0f);
    // The eye is at (0, -300, 40), looking at (0, 0, 40) with z up.
    CScreen::SetEyeCamera(0, -300, 40, 0, 0, 40, 0, 0, 1);
    CScreen::SetClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f);
    ASSERT_TRUE(CScreen::Begin());
    CScreen::Clear();
    // Lighting and fog are turned off, so the pixels are compared against the texture colour and
    // the clear colour.
    CStateManager::Instance().SetRenderState(D3DRS_LIGHTING, FALSE);
    CStateManager::Instance().SetRenderState(D3DRS_FOGENABLE, FALSE);
    characters.Render();
    CScreen::End();
    CScreen::Show();
    UINT width = 0, height = 0;
    std::vector<DWORD> frame;
    ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &frame));
    ASSERT_EQ(width, static_cast<UINT>(kWidth));
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/character-manager-render.png", kWidth, kHeight,
                                      std::vector<uint32_t>(frame.begin(), frame.end())));

    const D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    // Projects the world point (x, 0, z) through the current view and projection. It then clamps
    // the result to the frame and reads the row-major pixel.
    const auto pixelAt = [&](float x, float z) {
        D3DXVECTOR3 screen;
        const D3DXVECTOR3 world(x, 0.0f, z);
        D3DXVec3Project(&screen, &world, &viewport, &CGraphicBase::ProjectionMatrix, &CGraphicBase::ViewMatrix,
                        &CGraphicBase::IdentityMatrix);
        const int px = std::clamp(static_cast<int>(screen.x), 0, kWidth - 1);
        const int py = std::clamp(static_cast<int>(screen.y), 0, kHeight - 1);
        return frame[static_cast<size_t>(py) * kWidth + px];
    };
    // The third character is expected at weight 1 - 1.5 * 0.32 = 0.52 of skin over the background.
    const DWORD expected[] = {kSkin, kSkin, Mix(kSkin, kBackground, 1.0f - 1.5f * 0.32f)};
    for (int i = 0; i < 3; ++i) {
        const DWORD pixel = pixelAt(xs[i], 40.0f);
        EXPECT_TRUE(graphicstest::NearColor(pixel, expected[i], 12))
            << i << ": " << std::hex << pixel << " for " << expected[i];
        // 40 units to the right of each character's centre, the background should show.
        EXPECT_TRUE(graphicstest::NearColor(pixelAt(xs[i] + 40.0f, 40.0f), kBackground, 6)) << i;
    }
}

}  // namespace
