// The lens flare over a recording device: where the sun lands and how bright it makes the
// flares, the eight elements along the sun's line, the brightening bar, the main flare, the
// occlusion dimming, and elements built once per environment however often it is applied.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/ImageQuad.h"
#include "engine/graphics/LensFlare.h"
#include "engine/graphics/ScreenFilter.h"
#include "engine/graphics/StateManager.h"
#include "engine/graphics/tests/SkyTestSupport.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"

namespace {

// The camera values shared by SetPerspective in SetUp and by LightTowardsPixel, so a light aimed
// at a pixel projects back onto that pixel.
constexpr float kFov = 45.0f;
constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

// A 4x4 all-white 32-bit TGA, used as the content of every packed flare image even though the
// names end in .dds.
std::string Tga() {
    const testsupport::ImageBytes bytes = testsupport::EncodeTga32(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
    return std::string(bytes.begin(), bytes.end());
}

// The light direction that puts the sun behind pixel (x, y) for the camera of the tests.
D3DXVECTOR3 LightTowardsPixel(float x, float y) { return graphicstest::LightTowardsPixel(x, y, kFov, kWidth, kHeight); }

class LensFlareTest : public graphicstest::GraphicDeviceFixture {
protected:
    // SetUp runs in this order: device, packed files, a resource manager whose "dds" factory makes
    // CGraphicImage objects, a camera manager, then a perspective and an eye at (0, -1000, 0)
    // looking at the origin with z up.
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        ASSERT_TRUE(m_files.IsReady());
        m_resources = std::make_unique<CResourceManager>();
        m_resources->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        m_cameras = std::make_unique<CCameraManager>();
        CScreen::SetPerspective(kFov, kWidth / kHeight, 10.0f, 100000.0f);
        CScreen::SetEyeCamera(0, -1000, 0, 0, 0, 0, 0, 0, 1);
        // Projections go through the screen's world matrix, which the map's camera placing sets.
        m_keptWorld = CGraphicBase::WorldMatrix;
        // With an identity world matrix, projections depend only on view and projection; TearDown
        // restores the saved matrix.
        D3DXMatrixIdentity(&CGraphicBase::WorldMatrix);
        m_flare = std::make_unique<CLensFlare>();
    }
    // The flare goes first, so its image instances are released before the instance system and the
    // resource map are torn down.
    void TearDown() override {
        m_flare.reset();
        CGraphicImageInstance::DestroySystem();
        m_resources->__DestroyDeletingResourceMap();
        m_resources.reset();
        m_cameras.reset();
        CGraphicBase::WorldMatrix = m_keptWorld;
        GraphicDeviceFixture::TearDown();
    }

    // An environment with the lens flare on, maximum brightness 0.8 and the elements built.
    void Apply(bool lensFlare = true, bool mainFlare = true) {
        // Both switches, a maximum brightness of 0.8 and the colour (1, 0.5, 0.25), which the bar
        // test finds again in the bar's diffuse.
        m_flare->SetMainFlare(lensFlare, mainFlare, 0.8f, D3DXCOLOR(1.0f, 0.5f, 0.25f, 1.0f));
        // Initialize builds the elements from the "flare" folder; with the lens flare off it
        // builds none.
        m_flare->Initialize("flare");
        m_flare->SetMainFlareTexture("flare/main.dds", 0.1f);
    }

    // Runs the callback inside a scene on the recording device and returns the draw calls it made,
    // each with the render state of its moment.
    template <typename Draw>
    std::vector<RecordedCall> Draws(Draw draw) {
        return graphicstest::DrawsInScene(Device(), draw);
    }

    // No flare6.dds: that element stays without an image.
    testsupport::PackedFiles m_files{{
        {"flare/flare1.dds", Tga()},
        {"flare/flare2.dds", Tga()},
        {"flare/flare3.dds", Tga()},
        {"flare/flare4.dds", Tga()},
        {"flare/main.dds", Tga()},
    }};
    std::unique_ptr<CResourceManager> m_resources;
    std::unique_ptr<CCameraManager> m_cameras;
    std::unique_ptr<CLensFlare> m_flare;
    D3DXMATRIX m_keptWorld;
};

// Brightness is 0.8 times a closeness of one minus the sun's distance from the centre in screen
// fractions: (600, 300) lies 0.25 from the centre and gives 0.75, a corner lies sqrt(0.5) away and
// gives about 0.293. The main flare gets 0.45 of that brightness.
TEST_F(LensFlareTest, TheFlaresAreBrightestWithTheSunInTheMiddleAndFadeTowardsACorner) {
    Apply();
    const float corner = 1.0f - std::sqrt(0.5f);
    const struct {
        float x, y, closeness;
    } cases[] = {{400, 300, 1.0f}, {0, 0, corner}, {800, 600, corner}, {600, 300, 0.75f}};
    for (const auto& c : cases) {
        m_flare->Compute(LightTowardsPixel(c.x, c.y));
        EXPECT_TRUE(m_flare->IsVisible());
        EXPECT_NEAR(m_flare->GetSunPixels().x, c.x, 0.05f);
        EXPECT_NEAR(m_flare->GetSunPixels().y, c.y, 0.05f);
        // The sun fraction is the pixel divided by the screen size, so 400 gives 0.5.
        EXPECT_NEAR(m_flare->GetSunFraction().x, c.x / kWidth, 1e-4f);
        EXPECT_NEAR(m_flare->GetFlareBrightness(), 0.8f * c.closeness, 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(m_flare->GetMainBrightness(), 0.8f * 0.45f * c.closeness, 1e-4f);
    }
    EXPECT_NEAR(corner, 0.293f, 1e-3f);
}

// The eye looks along +y, so a light direction of (0, 1, 0) puts the sun behind the camera and
// neither draw call records anything.
TEST_F(LensFlareTest, ASunBehindTheCameraIsNotVisibleAndNothingIsDrawn) {
    Apply();
    m_flare->Compute(D3DXVECTOR3(0, 1, 0));
    EXPECT_FALSE(m_flare->IsVisible());
    EXPECT_TRUE(Draws([&] {
                    m_flare->DrawMainFlare();
                    m_flare->RenderFlares();
                }).empty());
}

// With the lens flare off, Compute leaves the brightness at 0 and the sun at (0, 0), and nothing
// is drawn.
TEST_F(LensFlareTest, WithTheLensFlareOffNothingIsBuiltComputedOrDrawn) {
    Apply(false);
    EXPECT_TRUE(m_flare->GetFlare().GetElements().empty());
    m_flare->Compute(LightTowardsPixel(400, 300));
    EXPECT_EQ(m_flare->GetFlareBrightness(), 0.0f);
    EXPECT_EQ(m_flare->GetSunPixels(), D3DXVECTOR2(0, 0));
    EXPECT_TRUE(Draws([&] {
                    m_flare->DrawMainFlare();
                    m_flare->RenderFlares();
                }).empty());
}

// Every image pointer after the third Apply is one from the first, so applying again builds no new
// instances.
TEST_F(LensFlareTest, ApplyingAnEnvironmentAgainRebuildsTheEightElementsFromTheSameInstances) {
    Apply();
    std::vector<CGraphicImageInstance*> first;
    for (const CFlare::SElement& element : m_flare->GetFlare().GetElements()) first.push_back(element.image);
    ASSERT_EQ(first.size(), 8u);
    Apply();
    Apply();
    const std::vector<CFlare::SElement>& elements = m_flare->GetFlare().GetElements();
    ASSERT_EQ(elements.size(), 8u);
    for (const CFlare::SElement& element : elements)
        EXPECT_NE(std::find(first.begin(), first.end(), element.image), first.end());
    m_flare->Compute(LightTowardsPixel(400, 300));
    // The bar and the seven elements that have an image.
    EXPECT_EQ(Draws([&] { m_flare->RenderFlares(); }).size(), 1u + 7u);
}

TEST_F(LensFlareTest, TheElementsLieAlongTheSunsLineAddedOverABrighteningBar) {
    Apply();
    m_flare->Compute(LightTowardsPixel(600, 150));
    const D3DXVECTOR2 sun = m_flare->GetSunPixels();
    const float b = m_flare->GetFlareBrightness();
    ASSERT_GT(b, 0.0f);
    // DESTBLEND is set to ZERO beforehand so the final check shows RenderFlares puts back the
    // state it changed.
    CStateManager::InstancePtr()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    const std::vector<RecordedCall> draws = Draws([&] { m_flare->RenderFlares(); });
    ASSERT_EQ(draws.size(), 8u);

    // The first draw is the bar: its alpha comes only from the diffuse, which carries brightness
    // b, and it blends with INVSRCALPHA.
    const std::vector<SPDTVertex> bar = draws[0].Vertices<SPDTVertex>();
    ASSERT_EQ(bar.size(), 4u);
    EXPECT_EQ(bar[0].diffuse, CGraphicBase::GetColor(1.0f, 0.5f, 0.25f, b));
    EXPECT_EQ(bar[3].position.x, 3840.0f);
    EXPECT_EQ(bar[3].position.y, 2400.0f);
    EXPECT_EQ(draws[0].state->renderStates[D3DRS_DESTBLEND], DWORD{D3DBLEND_INVSRCALPHA});
    EXPECT_EQ(draws[0].state->stageStates[0][D3DTSS_ALPHAOP], DWORD{D3DTOP_SELECTARG1});
    EXPECT_EQ(draws[0].state->stageStates[0][D3DTSS_ALPHAARG1], DWORD{D3DTA_DIFFUSE});
    D3DXMATRIX pixels;
    // Left 0, right 800, bottom 600, top 0: a pixel projection with y growing downwards, the same
    // frame as GetSunPixels.
    D3DXMatrixOrthoOffCenterLH(&pixels, 0, kWidth, kHeight, 0, -1, 1);
    EXPECT_EQ(D3DXMATRIX(draws[0].state->GetTransform(D3DTS_PROJECTION)), pixels);

    // Elements with an image, in table order (flare6, the fifth, has none).
    const struct {
        // For each element: its position along the sun's line, the half side of its square in
        // pixels, and its colour before scaling by brightness.
        float position, halfSize, r, g, b;
    } elements[] = {{-0.55f, 20, 1, 1, 0},     {-0.5f, 32, 1, 1, 1},       {-0.45f, 20, 0, 1, 0},
                    {0.2f, 32, 0.3f, 0.5f, 1}, {0.95f, 32, 1, 0.6f, 0.9f}, {0.9f, 20, 1, 0, 0},
                    {1.0f, 250, 1, 0.6f, 0.3f}};
    // d runs from the screen centre to the sun; with the sun near (600, 150) it is about (200,
    // -150).
    const D3DXVECTOR2 d = sun - D3DXVECTOR2(kWidth / 2, kHeight / 2);
    for (size_t i = 0; i < 7; ++i) {
        const RecordedCall& draw = draws[i + 1];
        const std::vector<SPDTVertex> quad = draw.Vertices<SPDTVertex>();
        ASSERT_EQ(quad.size(), 4u);
        // Position -1 sits on the sun, 0 on the screen centre and 1 on the sun's mirror. For
        // example 0.2 gives (600, 150) - 1.2 * (200, -150) = (360, 330).
        const D3DXVECTOR2 centre = sun - (elements[i].position + 1.0f) * d;
        EXPECT_NEAR(quad[0].position.x, centre.x - elements[i].halfSize, 1e-3f) << i;
        EXPECT_NEAR(quad[0].position.y, centre.y - elements[i].halfSize, 1e-3f) << i;
        EXPECT_NEAR(quad[3].position.x, centre.x + elements[i].halfSize, 1e-3f) << i;
        EXPECT_EQ(quad[3].texCoord, D3DXVECTOR2(1, 1));
        // The colour is scaled by b and alpha is b, added onto the scene with a ONE destination
        // blend.
        EXPECT_EQ(quad[0].diffuse,
                  PackDiffuseColor(D3DXCOLOR(elements[i].r * b, elements[i].g * b, elements[i].b * b, b)))
            << i;
        EXPECT_EQ(draw.Arg(0), DWORD{D3DPT_TRIANGLESTRIP});
        EXPECT_EQ(draw.state->renderStates[D3DRS_DESTBLEND], DWORD{D3DBLEND_ONE});
        EXPECT_EQ(draw.state->renderStates[D3DRS_CULLMODE], DWORD{D3DCULL_NONE});
        EXPECT_EQ(draw.state->stageStates[0][D3DTSS_COLOROP], DWORD{D3DTOP_MODULATE});
        EXPECT_NE(draw.state->textures[0], nullptr);
    }
    // The element at position -1 would sit on the sun; position 1 mirrors it through the middle.
    const std::vector<SPDTVertex> last = draws[7].Vertices<SPDTVertex>();
    // For position 1 the centre x is sun.x - 2 * (sun.x - 400), which is 800 - sun.x.
    EXPECT_NEAR((last[0].position.x + last[3].position.x) / 2, kWidth - sun.x, 1e-3f);
    EXPECT_EQ(CStateManager::InstancePtr()->GetRenderState(D3DRS_DESTBLEND), DWORD{D3DBLEND_ZERO});
}

TEST_F(LensFlareTest, DifferingOcclusionSamplesDimTheFlares) {
    Apply();
    m_flare->Compute(LightTowardsPixel(400, 300));
    // Both samplings start equal, so the brightness stays at its full 0.8.
    m_flare->ApplyOcclusion();  // both samplings alike
    EXPECT_NEAR(m_flare->GetFlareBrightness(), 0.8f, 1e-4f);
    // GetOcclusionSamples(1) hands back the second sampling by reference, so the writes below
    // change what ApplyOcclusion reads.
    auto& samples = m_flare->GetOcclusionSamples(1);
    for (uint32_t i = 0; i < 5; ++i)
        for (float& value : samples[i]) value = 1.0f;  // 25 of 225 differ
    m_flare->ApplyOcclusion();
    // With 25 of 225 samples differing, the expected brightness is 0.8 * (1 - 0.85 / 3), about
    // 0.573.
    EXPECT_NEAR(m_flare->GetFlareBrightness(), 0.8f * (1.0f - 0.85f / 3.0f), 1e-4f);
}

// Sun at (200, 450), which is (0.25, 0.75) as a screen fraction.
TEST_F(LensFlareTest, TheMainFlareIsASquareAtTheSunsPlaceOverTheUnitScreen) {
    Apply();
    m_flare->Compute(LightTowardsPixel(200, 450));
    CStateManager::InstancePtr()->SetRenderState(D3DRS_ZENABLE, TRUE);
    const std::vector<RecordedCall> draws = Draws([&] { m_flare->DrawMainFlare(); });
    ASSERT_EQ(draws.size(), 1u);
    const RecordedCall& draw = draws[0];
    const std::vector<SPDTVertex> quad = draw.Vertices<SPDTVertex>();
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_FLOAT_EQ(quad[0].position.x, -0.1f);
    // The y half side is 0.1 scaled by 800/600, so the quad stays square in pixels over the unit
    // projection.
    EXPECT_FLOAT_EQ(quad[3].position.y, 0.1f * kWidth / kHeight);
    EXPECT_EQ(quad[0].diffuse, 0xFFFFFFFFu);
    const D3DXMATRIX world(draw.state->GetTransform(D3DTS_WORLD));
    // The quad is placed by the world translation at the sun's fraction, not by its vertices.
    EXPECT_NEAR(world._41, 0.25f, 1e-4f);
    EXPECT_NEAR(world._42, 0.75f, 1e-4f);
    D3DXMATRIX unit;
    D3DXMatrixOrthoOffCenterLH(&unit, 0, 1, 1, 0, -1, 1);
    EXPECT_EQ(D3DXMATRIX(draw.state->GetTransform(D3DTS_PROJECTION)), unit);
    // Depth is off and shading is flat during the draw; the checks after it show ZENABLE and
    // GOURAUD shading put back.
    EXPECT_EQ(draw.state->renderStates[D3DRS_ZENABLE], DWORD{FALSE});
    EXPECT_EQ(draw.state->renderStates[D3DRS_SHADEMODE], DWORD{D3DSHADE_FLAT});
    EXPECT_EQ(draw.state->renderStates[D3DRS_SRCBLEND], DWORD{D3DBLEND_SRCALPHA});
    EXPECT_EQ(draw.state->stageStates[0][D3DTSS_ALPHAOP], DWORD{D3DTOP_SELECTARG1});
    EXPECT_NE(draw.state->textures[0], nullptr);
    const CStateManager& states = *CStateManager::InstancePtr();
    EXPECT_EQ(states.GetRenderState(D3DRS_ZENABLE), DWORD{TRUE});
    EXPECT_EQ(states.GetRenderState(D3DRS_SHADEMODE), DWORD{D3DSHADE_GOURAUD});

    // The main flare switched off keeps its image away.
    m_flare = std::make_unique<CLensFlare>();
    Apply(true, false);
    m_flare->Compute(LightTowardsPixel(200, 450));
    EXPECT_TRUE(Draws([&] { m_flare->DrawMainFlare(); }).empty());
}

// The defaults 5 and 6 are D3DBLEND_SRCALPHA and D3DBLEND_INVSRCALPHA, and the colour starts at
// all zero; the setters are then read back unchanged.
TEST(ScreenFilterTest, StartsOffBlendingBySourceAlphaAndKeepsWhatTheEnvironmentSets) {
    CScreenFilter filter;
    EXPECT_FALSE(filter.IsEnabled());
    EXPECT_EQ(filter.GetSourceBlend(), 5);
    EXPECT_EQ(filter.GetDestinationBlend(), 6);
    EXPECT_EQ(filter.GetColor(), D3DXCOLOR(0, 0, 0, 0));
    filter.SetEnable(true);
    filter.SetBlendType(D3DBLEND_ONE, D3DBLEND_ONE);
    filter.SetColor(D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(filter.IsEnabled());
    EXPECT_EQ(filter.GetDestinationBlend(), D3DBLEND_ONE);
    EXPECT_EQ(filter.GetColor(), D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f));
}

}  // namespace
