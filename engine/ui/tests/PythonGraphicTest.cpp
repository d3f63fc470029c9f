// The script graphics against the recording device: the matrix state stack, the cool-time fan,
// button edges, gamma, viewports, the render-state presets, the omni light and screenshots of the
// back buffer, 16-bit pixels widened.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/graphics/StateManager.h"
#include "engine/ui/tests/WidgetFixture.h"
#include "platform/d3d8/ImageFile.h"

namespace uitest {
namespace {

// WidgetFixture supplies graphic, the recording Device(), Draws, m_folder and Errors.
class PythonGraphicTest : public WidgetFixture {};

// Uniform scalings give distinct projection matrices, so the test can tell which pushed state was
// restored.
D3DXMATRIX Scaled(float s) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, s, s, s);
    return m;
}

TEST_F(PythonGraphicTest, TheStateStackRestoresInReverseOrder) {
    EXPECT_EQ(CPythonGraphic::InstancePtr(), graphic.get());
    const D3DXMATRIX before = CGraphicBase::ProjectionMatrix;
    // Popping an empty stack leaves the projection unchanged.
    graphic->PopState();  // empty: nothing changes
    EXPECT_TRUE(CGraphicBase::ProjectionMatrix == before);

    CGraphicBase::ProjectionMatrix = Scaled(2);
    graphic->PushState();
    CGraphicBase::ProjectionMatrix = Scaled(3);
    graphic->PushState();
    CGraphicBase::ProjectionMatrix = Scaled(4);
    EXPECT_EQ(graphic->GetStateCount(), 2u);
    graphic->PopState();
    EXPECT_TRUE(CGraphicBase::ProjectionMatrix == Scaled(3));
    graphic->PopState();
    EXPECT_TRUE(CGraphicBase::ProjectionMatrix == Scaled(2));
    EXPECT_EQ(graphic->GetStateCount(), 0u);
    // The restored projection is the pipeline's.
    D3DXMATRIX sent;
    // Popping also sends the restored projection to the state manager, not just to CGraphicBase.
    CStateManager::InstancePtr()->GetTransform(D3DTS_PROJECTION, &sent);
    EXPECT_TRUE(sent == Scaled(2));
}

TEST_F(PythonGraphicTest, TheCoolTimeFanCoversWhatIsLeftCounterClockwiseFromTheTop) {
    struct Case {
        float progress;
        std::vector<std::pair<float, float>> rim;  // after the centre, in drawing order
    };
    // The rim runs along a square of half-width 10 around (50, 50), with a perimeter of 80,
    // starting at the top centre. At progress 0.3, 70% of 80 = 56 units remain: 10 to the top-left
    // corner, 20 down, 20 across, and 6 up the right side, ending at (60, 54). At 0.95, 4 units
    // remain, which ends at (46, 40).
    const Case cases[] = {
        {0.0f, {{50, 40}, {40, 40}, {40, 50}, {40, 60}, {50, 60}, {60, 60}, {60, 50}, {60, 40}, {50, 40}}},
        {-1.0f, {{50, 40}, {40, 40}, {40, 50}, {40, 60}, {50, 60}, {60, 60}, {60, 50}, {60, 40}, {50, 40}}},
        {0.5f, {{50, 40}, {40, 40}, {40, 50}, {40, 60}, {50, 60}}},
        {0.3f, {{50, 40}, {40, 40}, {40, 50}, {40, 60}, {50, 60}, {60, 60}, {60, 54}}},
        {0.95f, {{50, 40}, {46, 40}}},
        {1.0f, {}},
        {1.5f, {}},
    };
    for (const Case& c : cases) {
        const auto draws = Draws([&] { graphic->RenderCoolTime(50, 50, 10, c.progress); });
        if (c.rim.empty()) {
            EXPECT_TRUE(draws.empty()) << c.progress;
            continue;
        }
        // Progress at or below 0 draws the full square. At or above 1, nothing is drawn.
        ASSERT_EQ(draws.size(), 1u) << c.progress;
        const std::vector<SPDTVertex>& v = draws[0];
        ASSERT_EQ(v.size(), c.rim.size() + 1) << c.progress;
        EXPECT_EQ(Device().Last(D3DCall::DrawPrimitive)->Arg(0), static_cast<DWORD>(D3DPT_TRIANGLEFAN));
        // A fan of N rim vertices draws N − 1 triangles.
        EXPECT_EQ(Device().Last(D3DCall::DrawPrimitive)->Arg(2), c.rim.size() - 1) << c.progress;
        EXPECT_EQ(v[0].position.x, 50.0f);
        EXPECT_EQ(v[0].position.y, 50.0f);
        for (size_t i = 0; i < c.rim.size(); ++i) {
            EXPECT_NEAR(v[i + 1].position.x, c.rim[i].first, 1e-4) << c.progress << " " << i;
            EXPECT_NEAR(v[i + 1].position.y, c.rim[i].second, 1e-4) << c.progress << " " << i;
            EXPECT_EQ(v[i + 1].diffuse, 0x80000000u);
            EXPECT_EQ(v[i + 1].position.z, 0.0f);
        }
    }
    // The stage states drawn with are given back.
    CStateManager& states = *CStateManager::InstancePtr();
    // The lighting state is read before a draw and compared after it, so the draw must restore it.
    const DWORD colorOp = states.GetRenderState(D3DRS_LIGHTING);
    graphic->RenderCoolTime(50, 50, 10, 0.25f);
    EXPECT_EQ(states.GetRenderState(D3DRS_LIGHTING), colorOp);
}

TEST_F(PythonGraphicTest, ButtonEdgesSwapTheirLightAndDarkColours) {
    struct Case {
        bool down;
        DWORD topLeft, bottomRight;
    };
    // Pressed buttons draw black top-left and white bottom-right edges; raised buttons swap the
    // two.
    for (const Case& c : {Case{true, 0xFF000000, 0xFFFFFFFF}, Case{false, 0xFFFFFFFF, 0xFF000000}}) {
        CScreen::SetColor(0xFF123456);
        const auto draws = Draws([&] {
            if (c.down)
                graphic->RenderDownButton(10, 20, 50, 40);
            else
                graphic->RenderUpButton(10, 20, 50, 40);
        });
        // One fill in the current screen colour, then two top-left edges and two bottom-right
        // edges.
        ASSERT_EQ(draws.size(), 5u);
        EXPECT_EQ(draws[0].front().diffuse, 0xFF123456u);
        for (int i = 1; i <= 2; ++i) EXPECT_EQ(draws[i].front().diffuse, c.topLeft) << c.down;
        for (int i = 3; i <= 4; ++i) EXPECT_EQ(draws[i].front().diffuse, c.bottomRight) << c.down;
        EXPECT_EQ(CGraphicBase::DiffuseColor, c.bottomRight) << "the last edge colour stays current";
    }
}

TEST_F(PythonGraphicTest, GammaIsSetOnlyWhereTheDeviceCanAndFollowsTheRamp) {
    const DWORD caps = CGraphicBase::DeviceCaps.Caps2;
    // Without the full-screen gamma capability bit, SetGamma issues no SetGammaRamp call.
    CGraphicBase::DeviceCaps.Caps2 = caps & ~D3DCAPS2_FULLSCREENGAMMA;
    Device().ClearCalls();
    graphic->SetGamma(1.0f);
    EXPECT_EQ(Device().Count(D3DCall::SetGammaRamp), 0u);
    CGraphicBase::DeviceCaps.Caps2 = caps | D3DCAPS2_FULLSCREENGAMMA;
    graphic->SetGamma(1.0f);
    EXPECT_EQ(Device().Count(D3DCall::SetGammaRamp), 1u);
    // Expected ramp entries at gamma 1.0, including the top entry 255, a middle entry 128 and the
    // bottom entry 0.
    EXPECT_EQ(Device().GammaRamp().red[255], 65026);
    EXPECT_EQ(Device().GammaRamp().green[128], 32640);
    EXPECT_EQ(Device().GammaRamp().blue[0], 0);
    // DeviceCaps is shared global state, so the original bits are put back.
    CGraphicBase::DeviceCaps.Caps2 = caps;
}

TEST_F(PythonGraphicTest, AViewportIsSavedAndRestored) {
    D3DVIEWPORT8 original{};
    CGraphicBase::Device->GetViewport(&original);
    // The fractional X of 400.7 becomes viewport X 400.
    graphic->SetViewport(400.7f, 0, 400, 600);
    D3DVIEWPORT8 now{};
    CGraphicBase::Device->GetViewport(&now);
    EXPECT_EQ(now.X, 400u);
    EXPECT_EQ(now.Width, 400u);
    EXPECT_EQ(now.Height, 600u);
    EXPECT_EQ(now.MaxZ, 1.0f);
    graphic->RestoreViewport();
    CGraphicBase::Device->GetViewport(&now);
    EXPECT_EQ(now.X, original.X);
    EXPECT_EQ(now.Width, original.Width);
}

TEST_F(PythonGraphicTest, RenderStatePresetsAndTheOmniLight) {
    CStateManager& states = *CStateManager::InstancePtr();
    graphic->SetInterfaceRenderState();
    EXPECT_EQ(states.GetRenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(states.GetRenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(states.GetRenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(states.GetRenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    D3DXMATRIX view;
    states.GetTransform(D3DTS_VIEW, &view);
    EXPECT_TRUE(view == CGraphicBase::IdentityMatrix);
    // The orthographic projection maps the back buffer's corners onto the clip square.
    EXPECT_NEAR(CGraphicBase::ProjectionMatrix._11, 2.0f / 800.0f, 1e-6);
    EXPECT_EQ(graphic->GetOrthoDepth(), 1000.0f);

    graphic->SetGameRenderState();
    EXPECT_EQ(states.GetRenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(states.GetRenderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));

    Device().ClearCalls();
    graphic->SetOmniLight();
    // Two lights are set, spot then point, and both are enabled. The spot's Theta and Phi are
    // about π/6 and π/4 radians.
    ASSERT_EQ(Device().Count(D3DCall::SetLight), 2u);
    const D3DLIGHT8& spot = Device().CallsOf(D3DCall::SetLight)[0]->light;
    EXPECT_EQ(spot.Type, D3DLIGHT_SPOT);
    EXPECT_NEAR(spot.Theta, 0.5236f, 1e-4);
    EXPECT_NEAR(spot.Phi, 0.7854f, 1e-4);
    EXPECT_EQ(Device().CallsOf(D3DCall::SetLight)[1]->light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(Device().Count(D3DCall::LightEnable), 2u);
    const RecordedCall* material = Device().Last(D3DCall::SetMaterial);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->material.Ambient.r, 0.3f);
}

TEST_F(PythonGraphicTest, SixteenBitPixelsWidenByRepeatingTheirTopBits) {
    struct Case {
        D3DFORMAT format;
        uint16_t pixel;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {D3DFMT_R5G6B5, 0xFFFF, 255, 255, 255},   {D3DFMT_X1R5G5B5, 0x7FFF, 255, 255, 255},
        {D3DFMT_A1R5G5B5, 0xFFFF, 255, 255, 255}, {D3DFMT_R5G6B5, 0x8410, 132, 130, 132},
        {D3DFMT_X1R5G5B5, 0x4210, 132, 132, 132}, {D3DFMT_R5G6B5, 0x0000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The pixel's low byte goes first, matching little-endian memory order.
        const uint8_t bits[2] = {static_cast<uint8_t>(c.pixel & 0xFF), static_cast<uint8_t>(c.pixel >> 8)};
        uint8_t rgb[3] = {};
        // Arguments are format, bits, pitch in bytes, width, height and the RGB output. R5G6B5
        // 0x8410 has red 16, green 32 and blue 16. Widening gives 16 << 3 | 16 >> 2 = 132 for red
        // and blue, and 32 << 2 | 32 >> 4 = 130 for green.
        ASSERT_TRUE(ConvertScreenShotRows(c.format, bits, 2, 1, 1, rgb));
        EXPECT_EQ(rgb[0], c.r) << c.format << " " << c.pixel;
        EXPECT_EQ(rgb[1], c.g) << c.format << " " << c.pixel;
        EXPECT_EQ(rgb[2], c.b) << c.format << " " << c.pixel;
    }
    const uint8_t pixel[4] = {0x30, 0x20, 0x10, 0xFF};  // B, G, R, A in memory
    uint8_t rgb[3] = {};
    ASSERT_TRUE(ConvertScreenShotRows(D3DFMT_A8R8G8B8, pixel, 4, 1, 1, rgb));
    // The output order is R, G, B, so the red byte from memory position 2 comes first.
    EXPECT_EQ(rgb[0], 0x10);
    EXPECT_EQ(rgb[2], 0x30);
    EXPECT_FALSE(ConvertScreenShotRows(D3DFMT_A8, pixel, 4, 1, 1, rgb)) << "one byte a pixel is not read as four";
    EXPECT_FALSE(ConvertScreenShotRows(D3DFMT_X8R8G8B8, pixel, 3, 1, 1, rgb)) << "a row longer than its pitch";
}

// Fills the recording back buffer with a left and a right half.
void PaintBackBuffer(DWORD left, DWORD right) {
    // A failed ASSERT here returns only from this helper, and the calling test goes on.
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(CGraphicBase::Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    ASSERT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
        // Rows are addressed by Pitch, which can exceed Width × 4.
        DWORD* row = reinterpret_cast<DWORD*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < desc.Width; ++x) row[x] = x < desc.Width / 2 ? left : right;
    }
    surface->UnlockRect();
    surface->Release();
}

TEST_F(PythonGraphicTest, AScreenShotIsAJpegOfTheBackBuffer) {
    PaintBackBuffer(0xFFE02010, 0xFF1040C0);
    // The screenshot goes into the fixture's folder.
    const std::string path = m_folder / "shot.jpg";
    ASSERT_TRUE(graphic->SaveScreenShot(path.c_str())) << Errors();
    const std::string bytes = m_folder.Read("shot.jpg");
    DecodedImage image;
    std::string why;
    ASSERT_TRUE(DecodeImageFile(bytes.data(), bytes.size(), &image, &why)) << why;
    ASSERT_EQ(image.width, 800u);
    ASSERT_EQ(image.height, 600u);
    // JPEG is lossy, so each of the blue, green and red bytes may differ by up to 8. The alpha
    // byte is ignored.
    auto near = [](DWORD pixel, DWORD expected) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 8)
                return false;
        return true;
    };
    // Row 300, column 100 lies in the left half of the 800-wide image; column 700 lies in the
    // right half.
    EXPECT_TRUE(near(image.pixels[300 * 800 + 100], 0xE02010));
    EXPECT_TRUE(near(image.pixels[300 * 800 + 700], 0x1040C0));

    // A folder that cannot take the file: false with the writer's line.
    EXPECT_FALSE(graphic->SaveScreenShot((m_folder / "missing/shot.jpg").c_str()));
    EXPECT_NE(Errors().find("Failed to save JPEG file. ("), std::string::npos);
    // A back buffer the device will not hand out.
    Device().Script().FailNext(D3DCall::LockRect, D3DERR_INVALIDCALL);
    EXPECT_FALSE(graphic->SaveScreenShot(path.c_str()));
    EXPECT_NE(Errors().find("Failed to lock the surface (0x"), std::string::npos);
}

}  // namespace
}  // namespace uitest
