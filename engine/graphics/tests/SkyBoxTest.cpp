// The sky box over a recording device with a fake clock: band geometry and colours, colour
// transitions, the textured faces and their shared images, the cloud layer's scrolling texture
// matrix and the states every drawing puts back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/SkyBox.h"
#include "engine/graphics/StateManager.h"
#include "engine/graphics/tests/SkyTestSupport.h"
#include "platform/os/Clock.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"

namespace {

// Builds a square 32-bit TGA file filled with one ARGB value and returns its bytes as a string, so
// it can be stored as the content of a packed file.
std::string Tga(uint32_t side, uint32_t argb) {
    const testsupport::ImageBytes bytes =
        testsupport::EncodeTga32(side, side, std::vector<uint32_t>(side * side, argb));
    return std::string(bytes.begin(), bytes.end());
}

// Alpha defaults to 1, so Color(r, g, b) is opaque and the transition test passes an alpha only
// where it moves.
D3DXCOLOR Color(float r, float g, float b, float a = 1.0f) { return D3DXCOLOR(r, g, b, a); }

// Each test gets a recording device, a clock that reads m_now, a resource manager with a "dds"
// factory, a camera manager and a fresh sky box.
class SkyBoxTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        // Every transition and cloud scroll below reads time from here, so a test moves time only
        // by adding to m_now.
        os::SetMillisecondSource([this] { return m_now; });
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        ASSERT_TRUE(m_files.IsReady());
        m_resources = std::make_unique<CResourceManager>();
        // The factory is keyed on "dds" only; in the tests below "sky/notes.txt" never yields a
        // texture.
        m_resources->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        m_cameras = std::make_unique<CCameraManager>();
        m_sky = std::make_unique<CSkyBox>();
    }
    // The sky goes first, so the image instances it holds go back to the pool before DestroySystem
    // tears the pool down.
    void TearDown() override {
        m_sky.reset();
        CGraphicImageInstance::DestroySystem();
        m_resources->__DestroyDeletingResourceMap();
        m_resources.reset();
        m_cameras.reset();
        // The clock lambda captures this; resetting the source stops a later test from reading
        // m_now of a destroyed fixture.
        os::SetMillisecondSource({});
        GraphicDeviceFixture::TearDown();
    }

    // Returns copies of the DrawPrimitive calls that `draw` makes inside one CScreen scene of the
    // fixture's device.
    template <typename Draw>
    std::vector<RecordedCall> Draws(Draw draw) {
        return graphicstest::DrawsInScene(Device(), draw);
    }

    // Refresh is what rebuilds the faces from the mode and levels, so calling Gradient again
    // replaces the earlier geometry.
    void Gradient(uint8_t upper, uint8_t lower) {
        m_sky->SetRenderMode(CSkyObject::RENDER_MODE_GRADIENT);
        m_sky->SetGradientLevel(upper, lower);
        m_sky->Refresh();
    }

    // Starts above zero, so a tick count of zero never stands in for an unset time.
    uint32_t m_now = 5000;
    // Two face images, a half-transparent cloud image (alpha 0x80) and a file that is not an
    // image, all read through m_files.
    testsupport::PackedFiles m_files{{
        {"sky/front.dds", Tga(4, 0xFF102030)},
        {"sky/side.dds", Tga(4, 0xFF405060)},
        {"sky/cloud.dds", Tga(4, 0x80FFFFFF)},
        {"sky/notes.txt", "not an image"},
    }};
    std::unique_ptr<CResourceManager> m_resources;
    std::unique_ptr<CCameraManager> m_cameras;
    std::unique_ptr<CSkyBox> m_sky;
};

// Side faces are built as bands ordered from the top: corners 0 and 1 lie on the first ground
// edge, 2 and 3 on the second, with even corners at the band bottom and odd corners at its top.
TEST_F(SkyBoxTest, TwoUpperAndOneLowerBandSplitEachSideFaceAtHalfAndAtTheHorizon) {
    Gradient(2, 1);
    struct Band {
        float bottom, top;
    };
    // With two upper bands the range 0..1 splits evenly at 0.5; the single lower band takes the
    // whole of -1..0.
    const Band bands[3] = {{0.5f, 1.0f}, {0.0f, 0.5f}, {-1.0f, 0.0f}};
    // First and second ground corner of each side face.
    const float edges[4][4] = {{1, -1, -1, -1}, {-1, 1, 1, 1}, {-1, -1, -1, 1}, {1, 1, 1, -1}};
    // Side faces are indices 0 to 3; top and bottom, checked after this loop, are not banded.
    for (uint32_t side = 0; side < 4; ++side) {
        const SSkyObjectFace& face = m_sky->GetFace(side);
        ASSERT_EQ(face.quads.size(), 3u) << face.name;
        for (uint32_t i = 0; i < 3; ++i) {
            const CSkyObjectQuad& quad = face.quads[i];
            // For example, front band 0 runs from (1, -1, 0.5) up to (1, -1, 1) on one edge and
            // from (-1, -1, 0.5) up to (-1, -1, 1) on the other.
            const D3DXVECTOR3 expected[4] = {{edges[side][0], edges[side][1], bands[i].bottom},
                                             {edges[side][0], edges[side][1], bands[i].top},
                                             {edges[side][2], edges[side][3], bands[i].bottom},
                                             {edges[side][2], edges[side][3], bands[i].top}};
            for (uint32_t c = 0; c < 4; ++c)
                EXPECT_EQ(quad.GetCornerVertex(c).position, expected[c])
                    << face.name << " band " << i << " corner " << c;
            // Drawn as a strip: corners 0, 2, 1, 3.
            EXPECT_EQ(quad.GetVertices()[1].position, expected[2]);
            EXPECT_EQ(quad.GetVertices()[2].position, expected[1]);
        }
    }
    // Face index order is front, back, left, right, top, bottom, which the FACE_ constants used
    // below follow.
    const char* names[6] = {"front", "back", "left", "right", "top", "bottom"};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(m_sky->GetFace(i).name, names[i]);
    // Top and bottom stay one quad each whatever the band count, at z = 1 and z = -1.
    ASSERT_EQ(m_sky->GetFace(CSkyBox::FACE_TOP).quads.size(), 1u);
    ASSERT_EQ(m_sky->GetFace(CSkyBox::FACE_BOTTOM).quads.size(), 1u);
    EXPECT_EQ(m_sky->GetFace(CSkyBox::FACE_TOP).quads[0].GetCornerVertex(0).position.z, 1.0f);
    EXPECT_EQ(m_sky->GetFace(CSkyBox::FACE_BOTTOM).quads[0].GetCornerVertex(3).position.z, -1.0f);
    ASSERT_EQ(m_sky->GetCloudFace().quads.size(), 1u);
    const CSkyObjectQuad& cloud = m_sky->GetCloudFace().quads[0];
    // The cloud is a unit square in the plane z = 0; its world matrix lifts it above the eye (see
    // TheSkyFollowsTheEyeAndTheCloudSitsAboveIt).
    const D3DXVECTOR3 cloudCorners[4] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(cloud.GetCornerVertex(c).position, cloudCorners[c]);
}

// A second Refresh with zero bands clears the quads the first one built, cloud included, so Render
// issues no draw at all.
TEST_F(SkyBoxTest, WithoutBandsTheGradientSkyBuildsNothingNotEvenTheCloud) {
    Gradient(2, 1);
    Gradient(0, 0);
    for (uint32_t i = 0; i < CSkyBox::FACE_COUNT; ++i) EXPECT_TRUE(m_sky->GetFace(i).quads.empty()) << i;
    EXPECT_TRUE(m_sky->GetCloudFace().quads.empty());
    EXPECT_TRUE(Draws([&] { m_sky->Render(); }).empty());
}

// In texture mode every side is a single quad spanning z -1..1, whatever the gradient levels; the
// cloud is still built, unlike in a gradient sky without bands.
TEST_F(SkyBoxTest, TexturedSidesAreOneQuadEachWithLeftAtPositiveX) {
    m_sky->SetRenderMode(CSkyObject::RENDER_MODE_TEXTURE);
    m_sky->SetGradientLevel(0, 0);
    m_sky->Refresh();
    // Front is the plane y = -1, back y = +1, left x = +1 and right x = -1.
    const float planes[4][2] = {{1, -1}, {1, 1}, {0, 1}, {0, -1}};  // axis (0 = x, 1 = y) and value
    for (uint32_t side = 0; side < 4; ++side) {
        const SSkyObjectFace& face = m_sky->GetFace(side);
        ASSERT_EQ(face.quads.size(), 1u);
        for (uint32_t c = 0; c < 4; ++c) {
            const SPDTVertex& v = face.quads[0].GetCornerVertex(c);
            EXPECT_EQ(planes[side][0] == 0 ? v.position.x : v.position.y, planes[side][1]) << face.name << c;
            EXPECT_EQ(v.position.z, c % 2 == 0 ? -1.0f : 1.0f);
            // u is 0 on the first edge (corners 0, 1) and 1 on the second; v is 1 at the bottom
            // and 0 at the top, so the image stands upright.
            EXPECT_EQ(v.texCoord, D3DXVECTOR2(c < 2 ? 0.0f : 1.0f, c % 2 == 0 ? 1.0f : 0.0f));
        }
    }
    EXPECT_EQ(m_sky->GetCloudFace().quads.size(), 1u);
}

// Entry i colours band i, its top corners with the upper colour and its bottom corners with the
// lower; the top face takes the first entry's upper colour and the bottom face the last entry's
// lower colour.
TEST_F(SkyBoxTest, BandsTopAndBottomTakeTheirEntriesAndMoveToTheTargetOverTheDuration) {
    Gradient(2, 1);
    const std::vector<SSkyGradientColor> from = {
        {Color(1, 0, 0), Color(0, 1, 0)}, {Color(0, 0, 1), Color(1, 1, 0)}, {Color(0, 1, 1), Color(1, 0, 1)}};
    const std::vector<SSkyGradientColor> to = {{Color(0, 0, 0), Color(1, 1, 1)},
                                               {Color(1, 1, 1), Color(0, 0, 0)},
                                               {Color(0.5f, 0.5f, 0.5f, 0.0f), Color(0, 0, 0, 0)}};
    m_sky->SetSkyColor(from, to, 1000);
    m_sky->SetCloudColor(Color(1, 1, 1), Color(0, 0, 0), 1000);
    m_sky->StartTransition();
    EXPECT_TRUE(m_sky->IsTransitionRunning());

    // No time has passed since StartTransition, so every corner still shows its `from` colour.
    m_sky->Update();
    const CSkyObjectQuad& upperBand = m_sky->GetFace(CSkyBox::FACE_LEFT).quads[0];
    const CSkyObjectQuad& lowerBand = m_sky->GetFace(CSkyBox::FACE_LEFT).quads[2];
    EXPECT_EQ(upperBand.GetCornerVertex(0).diffuse, 0xFF00FF00u);  // band bottom: lower colour
    EXPECT_EQ(upperBand.GetCornerVertex(2).diffuse, 0xFF00FF00u);
    EXPECT_EQ(upperBand.GetCornerVertex(1).diffuse, 0xFFFF0000u);  // band top: upper colour
    EXPECT_EQ(upperBand.GetCornerVertex(3).diffuse, 0xFFFF0000u);
    EXPECT_EQ(lowerBand.GetCornerVertex(1).diffuse, 0xFF00FFFFu);
    EXPECT_EQ(m_sky->GetFace(CSkyBox::FACE_TOP).quads[0].GetCornerVertex(2).diffuse, 0xFFFF0000u);
    EXPECT_EQ(m_sky->GetFace(CSkyBox::FACE_BOTTOM).quads[0].GetCornerVertex(1).diffuse, 0xFFFF00FFu);

    // Lower band top corner, (0, 1, 1, 1) towards (0.5, 0.5, 0.5, 0): alpha 0.5 gives 0x7F, red
    // 0.25 x 255 = 63.75 gives 0x3F, green and blue 0.75 x 255 = 191.25 give 0xBF, hence
    // 0x7F3FBFBF.
    m_now += 500;  // half way, channels truncated: 0.5 x 255 = 127
    m_sky->Update();
    EXPECT_EQ(upperBand.GetCornerVertex(1).diffuse, 0xFF7F0000u);
    EXPECT_EQ(upperBand.GetCornerVertex(0).diffuse, 0xFF7FFF7Fu);
    EXPECT_EQ(lowerBand.GetCornerVertex(3).diffuse, 0x7F3FBFBFu);
    EXPECT_EQ(m_sky->GetCloudFace().quads[0].GetCornerVertex(0).diffuse, 0xFF7F7F7Fu);
    EXPECT_TRUE(m_sky->IsTransitionRunning());

    // At the full duration every corner lands exactly on its target, alpha included, and the
    // transition ends.
    m_now += 500;
    m_sky->Update();
    EXPECT_EQ(upperBand.GetCornerVertex(1).diffuse, 0xFF000000u);
    EXPECT_EQ(lowerBand.GetCornerVertex(1).diffuse, 0x007F7F7Fu);
    EXPECT_EQ(m_sky->GetFace(CSkyBox::FACE_BOTTOM).quads[0].GetCornerVertex(0).diffuse, 0x00000000u);
    EXPECT_FALSE(m_sky->IsTransitionRunning());
    // The running state is also kept per corner, and it clears together with the sky's.
    EXPECT_FALSE(upperBand.GetTransition(1).active);
}

// With a 1 ms duration the update at the starting moment does not finish it; the first update one
// millisecond later does.
TEST_F(SkyBoxTest, ATransitionOfOneMillisecondArrivesAtTheFirstUpdateAfterAMillisecond) {
    Gradient(1, 0);
    const std::vector<SSkyGradientColor> colors = {{Color(0.3f, 0.6f, 0.9f), Color(0.7f, 0.1f, 0.2f)}};
    m_sky->SetSkyColor(colors, colors, 1);
    m_sky->StartTransition();
    m_sky->Update();  // no millisecond has passed
    EXPECT_TRUE(m_sky->IsTransitionRunning());
    m_now += 1;
    m_sky->Update();
    EXPECT_FALSE(m_sky->IsTransitionRunning());
    EXPECT_EQ(m_sky->GetFace(CSkyBox::FACE_FRONT).quads[0].GetCornerVertex(1).diffuse,
              CGraphicBase::GetColor(0.3f, 0.6f, 0.9f, 1.0f));
}

// The first call sets all three bands to white; the second, with one entry, retargets only band 0,
// so bands 1 and 2 still end white after the single StartTransition.
TEST_F(SkyBoxTest, AShortColourListLeavesTheBandsWithoutAnEntryAlone) {
    Gradient(2, 1);
    const std::vector<SSkyGradientColor> all(3, {Color(1, 1, 1), Color(1, 1, 1)});
    m_sky->SetSkyColor(all, all, 1);
    const std::vector<SSkyGradientColor> one = {{Color(0, 0, 1), Color(0, 0, 1)}};
    m_sky->SetSkyColor(one, one, 1);
    m_sky->StartTransition();
    // Ten milliseconds is well past the 1 ms duration, so the check reads the final colours.
    m_now += 10;
    m_sky->Update();
    const SSkyObjectFace& back = m_sky->GetFace(CSkyBox::FACE_BACK);
    EXPECT_EQ(back.quads[0].GetCornerVertex(0).diffuse, 0xFF0000FFu);
    EXPECT_EQ(back.quads[1].GetCornerVertex(0).diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(back.quads[2].GetCornerVertex(3).diffuse, 0xFFFFFFFFu);
    // The bottom takes the last entry of the list given.
    EXPECT_EQ(m_sky->GetFace(CSkyBox::FACE_BOTTOM).quads[0].GetCornerVertex(0).diffuse, 0xFF0000FFu);
}

// The sky matrix scales by the box scale and translates to the eye; the cloud matrix scales x and
// y, keeps z at 1 and sits at the eye raised by the cloud height: 30 + 40 = 70.
TEST_F(SkyBoxTest, TheSkyFollowsTheEyeAndTheCloudSitsAboveIt) {
    m_sky->SetSkyBoxScale(D3DXVECTOR3(100, 200, 300));
    m_sky->SetCloudScale(D3DXVECTOR2(50, 60));
    m_sky->SetCloudHeight(40);
    // Eye at (10, 20, 30), looking along +y with z up.
    CScreen::SetEyeCamera(10, 20, 30, 10, 500, 30, 0, 0, 1);
    m_sky->Update();
    const D3DXMATRIX& sky = m_sky->GetSkyWorldMatrix();
    EXPECT_EQ(sky._11, 100.0f);
    EXPECT_EQ(sky._33, 300.0f);
    EXPECT_EQ(D3DXVECTOR3(sky._41, sky._42, sky._43), D3DXVECTOR3(10, 20, 30));
    const D3DXMATRIX& cloud = m_sky->GetCloudWorldMatrix();
    EXPECT_EQ(cloud._22, 60.0f);
    EXPECT_EQ(cloud._33, 1.0f);
    EXPECT_EQ(D3DXVECTOR3(cloud._41, cloud._42, cloud._43), D3DXVECTOR3(10, 20, 70));
}

// Four sides of three bands plus top and bottom give fourteen strips of two triangles each, all
// with the sky's world matrix.
TEST_F(SkyBoxTest, GradientFacesDrawAsStripsAtTheSkyMatrixWithTheirColoursAndPutTheStatesBack) {
    Gradient(2, 1);
    m_sky->SetSkyBoxScale(D3DXVECTOR3(1000, 1000, 1000));
    CScreen::SetEyeCamera(0, 0, 0, 0, 1, 0, 0, 0, 1);
    m_sky->Update();
    // Lighting is switched on before drawing, so the check after the scene shows Render puts back
    // the caller's value instead of leaving its own FALSE.
    CStateManager::InstancePtr()->SetRenderState(D3DRS_LIGHTING, TRUE);
    const std::vector<RecordedCall> draws = Draws([&] { m_sky->Render(); });
    ASSERT_EQ(draws.size(), 4u * 3u + 2u);
    for (const RecordedCall& draw : draws) {
        EXPECT_EQ(draw.Arg(0), DWORD{D3DPT_TRIANGLESTRIP});
        EXPECT_EQ(draw.Arg(2), 2u);
        // The sky is depth-tested but writes no depth, and it takes its colour from the vertex
        // diffuse with lighting and blending off.
        EXPECT_EQ(draw.state->renderStates[D3DRS_ZENABLE], DWORD{TRUE});
        EXPECT_EQ(draw.state->renderStates[D3DRS_ZWRITEENABLE], DWORD{FALSE});
        EXPECT_EQ(draw.state->renderStates[D3DRS_LIGHTING], DWORD{FALSE});
        EXPECT_EQ(draw.state->renderStates[D3DRS_ALPHABLENDENABLE], DWORD{FALSE});
        EXPECT_EQ(draw.state->stageStates[0][D3DTSS_COLOROP], DWORD{D3DTOP_SELECTARG2});
        EXPECT_EQ(draw.state->stageStates[0][D3DTSS_COLORARG2], DWORD{D3DTA_DIFFUSE});
        EXPECT_EQ(draw.state->stageStates[1][D3DTSS_COLOROP], DWORD{D3DTOP_DISABLE});
        EXPECT_EQ(draw.state->vertexShader, CGraphicBase::PDT_VERTEX_FVF);
        EXPECT_EQ(D3DXMATRIX(draw.state->GetTransform(D3DTS_WORLD)), m_sky->GetSkyWorldMatrix());
    }
    const CStateManager& states = *CStateManager::InstancePtr();
    // Depth writes and lighting are back on once the draws are done.
    EXPECT_EQ(states.GetRenderState(D3DRS_ZWRITEENABLE), DWORD{TRUE});
    EXPECT_EQ(states.GetRenderState(D3DRS_LIGHTING), DWORD{TRUE});
}

// Faces draw in index order and stop at the first face without an image: front and back draw, left
// shares back's instance, right's text file gives no texture, so top and bottom are not drawn
// either.
TEST_F(SkyBoxTest, TexturedFacesDrawTheirImagesUpToTheFirstFaceWithoutOne) {
    m_sky->SetRenderMode(CSkyObject::RENDER_MODE_TEXTURE);
    m_sky->Refresh();
    m_sky->SetFaceTexture("sky/front.dds", CSkyBox::FACE_FRONT);
    m_sky->SetFaceTexture("sky/side.dds", CSkyBox::FACE_BACK);
    m_sky->SetFaceTexture("sky/side.dds", CSkyBox::FACE_LEFT);  // shares the back's image
    m_sky->SetFaceTexture("sky/notes.txt", CSkyBox::FACE_RIGHT);
    // Index 6 is past the bottom face; the call leaves every face as it was.
    m_sky->SetFaceTexture("sky/front.dds", 6);  // no such face
    // The face keeps the name it was given even when the image is shared.
    EXPECT_EQ(m_sky->GetFace(CSkyBox::FACE_LEFT).textureName, "sky/side.dds");
    ASSERT_NE(m_sky->GetTexture("sky/side.dds"), nullptr);
    EXPECT_EQ(m_sky->GetTexture("sky/notes.txt"), nullptr);

    const std::vector<RecordedCall> draws = Draws([&] { m_sky->Render(); });
    ASSERT_EQ(draws.size(), 3u);
    IDirect3DBaseTexture8* front = m_sky->GetTexture("sky/front.dds")->GetTexturePointer()->GetD3DTexture();
    IDirect3DBaseTexture8* side = m_sky->GetTexture("sky/side.dds")->GetTexturePointer()->GetD3DTexture();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(draws[0].state->textures[0], front);
    EXPECT_EQ(draws[1].state->textures[0], side);
    EXPECT_EQ(draws[2].state->textures[0], side);
    // Textured faces take their colour from the texture and clamp both coordinates, so the image
    // does not wrap at the box edges.
    EXPECT_EQ(draws[0].state->stageStates[0][D3DTSS_COLOROP], DWORD{D3DTOP_SELECTARG1});
    EXPECT_EQ(draws[0].state->stageStates[0][D3DTSS_ADDRESSU], DWORD{D3DTADDRESS_CLAMP});
    EXPECT_EQ(draws[0].state->stageStates[0][D3DTSS_ADDRESSV], DWORD{D3DTADDRESS_CLAMP});
    // Depth writing is put back after the textured draws as well.
    EXPECT_EQ(CStateManager::InstancePtr()->GetRenderState(D3DRS_ZWRITEENABLE), DWORD{TRUE});
}

// Scale 2 and 3 sit on the texture matrix diagonal and the scroll offsets in _31 and _32.
TEST_F(SkyBoxTest, TheCloudTextureScrollsThroughTheTextureMatrixAndWrapsAtOne) {
    Gradient(1, 1);
    m_sky->SetCloudTexture("sky/cloud.dds");
    m_sky->SetCloudTextureScale(D3DXVECTOR2(2, 3));
    m_sky->SetCloudScrollSpeed(D3DXVECTOR2(0.5f, 0.25f));
    // The matrix each drawing loads: offsets of that moment, then they move on by the time
    // since the previous drawing (0.5 a second for 2 seconds reaches 1 and starts again at 0).
    const struct {
        uint32_t after;
        float u, v;
    } frames[] = {{0, 0.0f, 0.0f}, {1000, 0.0f, 0.0f}, {2000, 0.5f, 0.25f}, {1000, 0.0f, 0.75f}, {0, 0.5f, 0.0f}};
    for (const auto& frame : frames) {
        m_now += frame.after;
        const std::vector<RecordedCall> draws = Draws([&] { m_sky->RenderCloud(); });
        ASSERT_EQ(draws.size(), 1u);
        const D3DXMATRIX texture(draws[0].state->GetTransform(D3DTS_TEXTURE0));
        EXPECT_EQ(texture._11, 2.0f);
        EXPECT_EQ(texture._22, 3.0f);
        EXPECT_FLOAT_EQ(texture._31, frame.u) << "after " << frame.after;
        EXPECT_FLOAT_EQ(texture._32, frame.v) << "after " << frame.after;
    }
    // The last frame advanced by no time, so the stored matrix still holds v = 0.
    EXPECT_EQ(m_sky->GetCloudTextureMatrix()._32, 0.0f);

    const std::vector<RecordedCall> lastDraws = Draws([&] { m_sky->RenderCloud(); });
    ASSERT_EQ(lastDraws.size(), 1u);
    const RecordedCall& draw = lastDraws[0];
    // The cloud blends additively (ONE, INVSRCCOLOR), drawn through a two-coordinate texture
    // transform, and replaces the projection with its own far-reaching one for the draw.
    EXPECT_EQ(draw.state->stageStates[0][D3DTSS_TEXTURETRANSFORMFLAGS], DWORD{D3DTTFF_COUNT2});
    EXPECT_EQ(draw.state->stageStates[0][D3DTSS_COLOROP], DWORD{D3DTOP_MODULATEINVALPHA_ADDCOLOR});
    EXPECT_EQ(draw.state->stageStates[0][D3DTSS_ALPHAOP], DWORD{D3DTOP_SELECTARG1});
    EXPECT_EQ(draw.state->renderStates[D3DRS_SRCBLEND], DWORD{D3DBLEND_ONE});
    EXPECT_EQ(draw.state->renderStates[D3DRS_DESTBLEND], DWORD{D3DBLEND_INVSRCCOLOR});
    D3DXMATRIX projection;
    // The cloud's own projection during the draw: 45 degrees, aspect 1.33333, near 50, far 999999.
    D3DXMatrixPerspectiveFovRH(&projection, D3DX_PI / 4.0f, 1.33333f, 50.0f, 999999.0f);
    EXPECT_EQ(D3DXMATRIX(draw.state->GetTransform(D3DTS_PROJECTION)), projection);
    EXPECT_EQ(D3DXMATRIX(draw.state->GetTransform(D3DTS_WORLD)), m_sky->GetCloudWorldMatrix());
    const CStateManager& states = *CStateManager::InstancePtr();
    // After the draw, blending is off again and the device projection is no longer the cloud's.
    EXPECT_EQ(states.GetRenderState(D3DRS_ALPHABLENDENABLE), DWORD{FALSE});
    EXPECT_FALSE(D3DXMATRIX(Device().State().GetTransform(D3DTS_PROJECTION)) == projection);
}

// Neither a missing cloud image nor a file that is not an image gives a cloud draw.
TEST_F(SkyBoxTest, NoCloudIsDrawnWithoutACloudImage) {
    Gradient(1, 1);
    EXPECT_TRUE(Draws([&] { m_sky->RenderCloud(); }).empty());
    m_sky->SetCloudTexture("sky/notes.txt");
    EXPECT_TRUE(Draws([&] { m_sky->RenderCloud(); }).empty());
}

// Destroy releases every image instance but leaves each face's textureName in place, and
// afterwards Render draws nothing.
TEST_F(SkyBoxTest, DestroyGivesTheImagesBackButTheFacesKeepTheirNames) {
    m_sky->SetRenderMode(CSkyObject::RENDER_MODE_TEXTURE);
    m_sky->Refresh();
    m_sky->SetFaceTexture("sky/front.dds", CSkyBox::FACE_FRONT);
    m_sky->SetCloudTexture("sky/cloud.dds");
    CGraphicImageInstance* held = m_sky->GetTexture("sky/front.dds");
    ASSERT_NE(held, nullptr);
    m_sky->Destroy();
    EXPECT_EQ(m_sky->GetTexture("sky/front.dds"), nullptr);
    EXPECT_EQ(m_sky->GetFace(CSkyBox::FACE_FRONT).textureName, "sky/front.dds");
    EXPECT_TRUE(Draws([&] { m_sky->Render(); }).empty());
    // Both instances went back to the pool: the next two taken are those.
    CGraphicImageInstance* a = CGraphicImageInstance::New();
    CGraphicImageInstance* b = CGraphicImageInstance::New();
    // The order in which the pool hands the two instances back is not fixed, so either may be the
    // held one.
    EXPECT_TRUE(a == held || b == held);
    CGraphicImageInstance::Delete(a);
    CGraphicImageInstance::Delete(b);
}

}  // namespace
