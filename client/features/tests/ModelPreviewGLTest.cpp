// A render-target window on the OpenGL device showing a preview: the code-made character over a
// background picture, drawn into the preview's texture by the frame's steps and shown by the
// window in the interface pass. Then the device is lost: the textures go, the device is reset,
// the textures come back and the preview draws again. The frame is saved as
// build/model-preview.png.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/character/tests/CharacterWorld.h"
#include "client/features/ModelPreviewManager.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/ui/PythonGraphic.h"
#include "engine/ui/UiRenderTarget.h"
#include "engine/ui/WindowManager.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PngWriter.h"

namespace {

using namespace charactertest;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr DWORD kSkin = 0xC08040;  // the fixture's texture
constexpr DWORD kSky = 0x3070C0;
constexpr DWORD kScreen = 0x000000;
// The window, 160 x 160 at (80, 40); the model stands in the middle of its lower half.
constexpr int kLeft = 80, kTop = 40, kSide = 160;

class ModelPreviewGLTest : public graphicstest::GLScreenTest {
protected:
    void TearDown() override {
        if (m_windows) {
            m_windows->DestroyReservedWindows();
            m_windows->DestroyWindow(m_window);
            m_windows->DestroyReservedWindows();
        }
        m_windows.reset();
        m_previews.reset();
        m_graphic.reset();
        CGraphicImageInstance::DestroySystem();
        m_world.reset();
        GLScreenTest::TearDown();
    }

    // One game frame the way the application orders it, then the interface; the presented picture.
    std::vector<DWORD> Frame() {
        m_world->Tick(16);
        m_previews->UpdateModels();
        CScreen::SetClearColor(0.0f, 0.0f, 0.0f);
        EXPECT_TRUE(CScreen::Begin());
        CScreen::Clear();
        m_previews->RenderBackgrounds();
        m_previews->DeformModels();
        // The models draw inside the scene's fogged environment, which ends before the interface.
        CStateManager& states = CStateManager::Instance();
        states.SetRenderState(D3DRS_LIGHTING, FALSE);
        states.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        states.SetRenderState(D3DRS_FOGENABLE, TRUE);
        states.SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
        states.SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
        m_previews->RenderModels();
        states.SetRenderState(D3DRS_FOGENABLE, FALSE);
        m_graphic->SetInterfaceRenderState();
        m_windows->Render();
        CScreen::End();
        CScreen::Show();
        UINT width = 0, height = 0;
        std::vector<DWORD> pixels;
        EXPECT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &pixels));
        EXPECT_EQ(width, static_cast<UINT>(kWidth));
        for (DWORD& pixel : pixels) pixel = (pixel & 0xFFFFFF) | 0xFF000000;
        return pixels;
    }
    // How many pixels of the window hold each colour, and the colour at a point.
    static int Count(const std::vector<DWORD>& pixels, DWORD color) {
        int count = 0;
        for (int y = kTop; y < kTop + kSide; ++y)
            for (int x = kLeft; x < kLeft + kSide; ++x)
                if (graphicstest::NearColor(pixels[static_cast<size_t>(y) * kWidth + x], color, 12)) ++count;
        return count;
    }
    static DWORD At(const std::vector<DWORD>& pixels, int x, int y) {
        return pixels[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFF;
    }
    void ExpectPreviewShown(const std::vector<DWORD>& pixels) {
        // The plate is 40 x 80 units seen from 1,600 away through 10 degrees: about 23 x 45
        // pixels of the window, below its middle.
        const int skin = Count(pixels, kSkin);
        EXPECT_GT(skin, 400);
        EXPECT_LT(skin, 1400);
        EXPECT_GT(Count(pixels, kSky), kSide * kSide - 1400);
        EXPECT_TRUE(graphicstest::NearColor(At(pixels, kLeft + kSide / 2, kTop + 110), kSkin, 12))
            << std::hex << At(pixels, kLeft + kSide / 2, kTop + 110);
        EXPECT_TRUE(graphicstest::NearColor(At(pixels, kLeft + 5, kTop + 5), kSky, 12));
        EXPECT_TRUE(graphicstest::NearColor(At(pixels, kLeft + kSide - 5, kTop + kSide - 5), kSky, 12));
        EXPECT_EQ(At(pixels, kLeft - 5, kTop + 80), kScreen) << "nothing outside the window";
    }

    std::unique_ptr<CCharacterWorld> m_world;
    std::unique_ptr<CPythonGraphic> m_graphic;
    std::unique_ptr<CModelPreviewManager> m_previews;
    std::unique_ptr<UI::CWindowManager> m_windows;
    UI::CUiRenderTarget* m_window = nullptr;
};

TEST_F(ModelPreviewGLTest, AWindowShowsThePreviewOverItsPictureAndAgainAfterTheDeviceWasLost) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    m_world = std::make_unique<CCharacterWorld>(SBodySize{}, false);
    ASSERT_TRUE(m_world->IsReady());
    const testsupport::ImageBytes sky = testsupport::EncodeTga32(16, 16, std::vector<uint32_t>(256, 0xFF000000 | kSky));
    m_world->AddFile("ui/sky.tga", std::string(sky.begin(), sky.end()));
    m_graphic = std::make_unique<CPythonGraphic>();
    m_previews = std::make_unique<CModelPreviewManager>();
    m_windows = std::make_unique<UI::CWindowManager>();
    m_windows->SetScreenSize(kWidth, kHeight);
    m_windows->SetClientSize(kWidth, kHeight);

    m_window = m_windows->RegisterRenderTarget(nullptr, "UI");
    ASSERT_NE(m_window, nullptr);
    m_window->SetSize(kSide, kSide);
    m_window->SetPosition(kLeft, kTop);
    m_window->Show();
    ASSERT_TRUE(m_window->SetRenderTarget(1));
    const std::shared_ptr<CModelPreview> preview = m_previews->GetPreview(1);
    ASSERT_NE(preview, nullptr);
    preview->SelectModel(kMonsterRace);
    preview->SetVisibility(true);
    ASSERT_TRUE(preview->SetBackground("ui/sky.tga", kWidth, kHeight));

    std::vector<DWORD> pixels;
    for (int frame = 0; frame < 40; ++frame) pixels = Frame();  // the model has faded in
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/model-preview.png", kWidth, kHeight,
                                      std::vector<uint32_t>(pixels.begin(), pixels.end())));
    ExpectPreviewShown(pixels);

    // The device is lost: as the application does, the textures go before the reset and come
    // back after it.
    ASSERT_TRUE(SetGLDeviceLostState(CGraphicBase::Device, D3DERR_DEVICENOTRESET));
    ASSERT_TRUE(CScreen::IsLostDevice());
    m_previews->ReleaseRenderTargetTextures();
    EXPECT_EQ(preview->GetTexture().GetD3DTexture(), nullptr);
    ASSERT_TRUE(CScreen::RestoreDevice());
    m_previews->CreateRenderTargetTextures();
    ASSERT_NE(preview->GetTexture().GetD3DTexture(), nullptr);
    pixels = Frame();
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/model-preview-after-reset.png", kWidth, kHeight,
                                      std::vector<uint32_t>(pixels.begin(), pixels.end())));
    ExpectPreviewShown(pixels);
}

}  // namespace
