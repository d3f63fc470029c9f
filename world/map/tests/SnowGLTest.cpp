// Three flakes in front of the camera on the OpenGL device, with a snow texture that is a white
// disc on transparent corners. Each flake must show white at its centre and the background in
// the corners of its quad (blended by the texture's alpha), and nothing may be drawn between
// them. The frame is saved as build/snow.png.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/PngWriter.h"
#include "tools/map/MapWriter.h"
#include "world/map/SnowEnvironment.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr DWORD kBackground = 0xFF203040;

// A 16 x 16 white disc, opaque inside radius 6 and clear outside.
maptool::SImage SnowFlakeImage() {
    maptool::SImage image;
    image.width = image.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float dx = x + 0.5f - 8.0f, dy = y + 0.5f - 8.0f;
            image.pixels.push_back(dx * dx + dy * dy < 36.0f ? 0xFFFFFFFFu : 0x00FFFFFFu);
        }
    return image;
}

using SnowGLTest = graphicstest::GLScreenTest;

TEST_F(SnowGLTest, FlakesAreWhiteDiscsFacingTheCamera) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    {
        CResourceManager resources;
        resources.RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        const std::vector<uint8_t> image = maptool::EncodeDds32(SnowFlakeImage());
        testsupport::PackedFiles packs({{CSnowEnvironment::kTextureFileName, std::string(image.begin(), image.end())}});
        ASSERT_TRUE(packs.IsReady());
        CTimer timer;
        CCameraManager cameras;
        CCamera& camera = *cameras.GetCurrentCamera();
        camera.SetViewParams(D3DXVECTOR3(0.0f, -100.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                             D3DXVECTOR3(0.0f, 0.0f, 1.0f));

        auto snow = std::make_unique<CSnowEnvironment>();
        snow->Enable();
        snow->Update();
        // Three flakes placed where the test looks; the rest behind the camera.
        const D3DXVECTOR3 places[3] = {{0.0f, 0.0f, 0.0f}, {-25.0f, 0.0f, 12.0f}, {25.0f, 0.0f, -12.0f}};
        const std::vector<CSnowParticle*>& flakes = snow->GetParticles();
        ASSERT_EQ(flakes.size(), 10u);
        for (size_t i = 0; i < flakes.size(); ++i) {
            flakes[i]->position = i < 3 ? places[i] : D3DXVECTOR3(0.0f, -1000.0f, 0.0f);
            flakes[i]->width = flakes[i]->height = 5.0f;
        }

        CStateManager& states = CStateManager::Instance();
        D3DXMATRIX projection, identity;
        D3DXMatrixPerspectiveFovRH(&projection, D3DX_PI / 3, static_cast<float>(kWidth) / kHeight, 1.0f, 5000.0f);
        D3DXMatrixIdentity(&identity);
        states.SetTransform(D3DTS_WORLD, &identity);
        states.SetTransform(D3DTS_VIEW, &camera.GetViewMatrix());
        states.SetTransform(D3DTS_PROJECTION, &projection);
        states.SetRenderState(D3DRS_LIGHTING, FALSE);
        states.SetRenderState(D3DRS_FOGENABLE, FALSE);

        CScreen::SetClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f);
        ASSERT_TRUE(CScreen::Begin());
        CScreen::Clear();
        snow->Render();
        CScreen::End();
        CScreen::Show();
        UINT width = 0, height = 0;
        std::vector<DWORD> frame;
        ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &frame));
        ASSERT_EQ(width, static_cast<UINT>(kWidth));
        EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/snow.png", kWidth, kHeight,
                                          std::vector<uint32_t>(frame.begin(), frame.end())));

        D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        auto pixelAt = [&](const D3DXVECTOR3& point) {
            D3DXVECTOR3 screen;
            D3DXVec3Project(&screen, &point, &viewport, &projection, &camera.GetViewMatrix(), &identity);
            return frame[static_cast<int>(screen.y) * kWidth + static_cast<int>(screen.x)];
        };
        for (const D3DXVECTOR3& place : places) {
            EXPECT_TRUE(graphicstest::NearColor(pixelAt(place), 0xFFFFFFFF)) << std::hex << pixelAt(place);
            // Inside the quad's corners the disc is clear.
            for (float sx : {-4.6f, 4.6f})
                for (float sz : {-4.6f, 4.6f}) {
                    const DWORD corner = pixelAt(place + D3DXVECTOR3(sx, 0.0f, sz));
                    EXPECT_TRUE(graphicstest::NearColor(corner, kBackground)) << std::hex << corner;
                }
            // The disc spans most of the quad across and up.
            EXPECT_TRUE(graphicstest::NearColor(pixelAt(place + D3DXVECTOR3(3.0f, 0.0f, 0.0f)), 0xFFFFFFFF));
            EXPECT_TRUE(graphicstest::NearColor(pixelAt(place + D3DXVECTOR3(0.0f, 0.0f, -3.0f)), 0xFFFFFFFF));
        }
        EXPECT_TRUE(graphicstest::NearColor(pixelAt(D3DXVECTOR3(12.0f, 0.0f, 6.0f)), kBackground));

        snow.reset();
        CGraphicImageInstance::DestroySystem();
        resources.__DestroyDeletingResourceMap();
        resources.__DestroyResourceMap();
    }
}

}  // namespace
