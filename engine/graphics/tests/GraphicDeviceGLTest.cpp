// The graphics device made on the OpenGL device in a real window of the desktop (SDL's
// offscreen video driver): created, drawn into through the screen, presented and destroyed.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GLScreenFixture.h"

namespace {

using GraphicDeviceGLTest = graphicstest::GLScreenTest;

TEST_F(GraphicDeviceGLTest, CreatesTheRealDeviceAndPresentsA2DBar) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(800, 600));

    CScreen::SetClearColor(0.0f, 0.0f, 1.0f);
    CScreen::SetOrtho2D(800.0f, 600.0f, 400.0f);
    ASSERT_TRUE(CScreen::Begin());
    CScreen::Clear();
    CScreen::SetDiffuseColor(1.0f, 0.0f, 0.0f);
    CScreen::RenderBar2d(100.0f, 100.0f, 300.0f, 200.0f);
    CScreen::End();
    CScreen::Show();

    UINT width = 0, height = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &pixels));
    ASSERT_EQ(width, 800u);
    ASSERT_EQ(height, 600u);
    auto at = [&](UINT x, UINT y) { return pixels[y * width + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(200, 150), 0xFF0000u);  // inside the bar
    EXPECT_EQ(at(100, 100), 0xFF0000u);  // its top-left pixel
    EXPECT_EQ(at(300, 150), 0x0000FFu);  // the right edge is outside
    EXPECT_EQ(at(50, 50), 0x0000FFu);    // the cleared back buffer
}

}  // namespace
