/*
 * Drives CSnowEnvironment on a recording graphics device and checks how flakes spawn, move, die
 * and draw. The fixture registers a DDS image factory, packs a small checker texture under the
 * snow texture name, and puts the timer on a clock that moves only through AddTime. It also sets
 * camera 1's view and fixes the random seed, so the flake positions repeat from run to run. Tests
 * call Enable before Update, then Render inside CScreen::Begin/End, and Destroy or Disable to
 * stop. Captured calls and device state show the buffers made, the quads drawn and the render
 * states used. TearDown frees the snow first, then the image system and resource maps, and only
 * then the timer, cameras, packs and device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/PackedFiles.h"
#include "tools/map/MapWriter.h"
#include "world/map/SnowEnvironment.h"

namespace {

using SVertex = CSnowEnvironment::SVertex;

// Snow over a recording device on a fixed clock and seed, with a snow texture in the packs and
// camera 1 current.
class SnowEnvironmentTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        m_resources = std::make_unique<CResourceManager>();
        m_resources->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        const std::vector<uint8_t> image =
            maptool::EncodeDds32(maptool::MakeCheckerImage(4, 2, 0xFFFFFFFF, 0x80FFFFFF));
        m_packs = std::make_unique<testsupport::PackedFiles>(testsupport::PackedFiles::TEntries{
            {CSnowEnvironment::kTextureFileName, std::string(image.begin(), image.end())}});
        ASSERT_TRUE(m_packs->IsReady());
        m_timer = std::make_unique<CTimer>();
        // With real-time mode off, time stands still between UpdateAfter calls, and Update calls
        // without it see no elapsed time.
        m_timer->SetRealTimeMode(false);
        m_cameras = std::make_unique<CCameraManager>();
        LookFrom(D3DXVECTOR3(0.0f, -1000.0f, 1000.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        SetRandomSeed(20240601);
        m_snow = std::make_unique<CSnowEnvironment>();
    }

    void TearDown() override {
        m_snow.reset();
        CGraphicImageInstance::DestroySystem();
        m_resources->__DestroyDeletingResourceMap();
        m_resources->__DestroyResourceMap();
        m_resources.reset();
        m_cameras.reset();
        m_timer.reset();
        m_packs.reset();
        GraphicDeviceFixture::TearDown();
    }

    void LookFrom(const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
        // The up vector is +z, so "above" in the snow tests means larger z.
        m_cameras->GetCurrentCamera()->SetViewParams(eye, target, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    }

    // Moves the clock, then updates the snow.
    void UpdateAfter(uint32_t milliseconds) {
        m_timer->AddTime(milliseconds);
        m_snow->Update();
    }

    std::vector<CSnowParticle> Flakes() const {
        std::vector<CSnowParticle> flakes;
        // The flakes are copied by value, so a snapshot keeps its numbers after later updates
        // change the flakes.
        for (const CSnowParticle* particle : m_snow->GetParticles()) flakes.push_back(*particle);
        return flakes;
    }

    // The snow rendered inside a scene; the draws it made.
    std::vector<const RecordedCall*> RenderDraws() {
        // The log is cleared first, so only the draws made by this Render are returned.
        Device().ClearCalls();
        EXPECT_TRUE(CScreen::Begin());
        m_snow->Render();
        CScreen::End();
        return Device().CallsOf(D3DCall::DrawIndexedPrimitive);
    }

    std::unique_ptr<CResourceManager> m_resources;
    std::unique_ptr<testsupport::PackedFiles> m_packs;
    std::unique_ptr<CTimer> m_timer;
    std::unique_ptr<CCameraManager> m_cameras;
    std::unique_ptr<CSnowEnvironment> m_snow;
};

TEST_F(SnowEnvironmentTest, AtMostTenFlakesStartAFrameAroundTheCentreAheadOfTheCamera) {
    // With the camera looking along +x, the spawn area sits 3500 ahead of the centre along x,
    // which the checks below measure against.
    LookFrom(D3DXVECTOR3(0.0f, 0.0f, 100.0f), D3DXVECTOR3(1.0f, 0.0f, 100.0f));  // along +x
    m_snow->Enable();
    const D3DXVECTOR3 center(1000.0f, -2000.0f, 500.0f);
    m_snow->SetCenterPosition(center);
    for (uint32_t frame = 1; frame <= 5; ++frame) {
        m_snow->Update();
        // Each Update adds exactly 10 flakes, so five frames give 10, 20, 30, 40 and 50.
        EXPECT_EQ(m_snow->GetParticleCount(), frame * 10);
    }
    for (const CSnowParticle& flake : Flakes()) {
        // Each flake starts within 7000 across of that point and 1500 to 2000 above the centre. It
        // falls straight down at 50 to 200, with no sideways velocity, and is square with a side
        // of 2 to 7.
        const float dx = flake.position.x - (center.x + 3500.0f);
        const float dy = flake.position.y - center.y;
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), 7000.5f);
        EXPECT_GE(flake.position.z, center.z + 1500.0f);
        EXPECT_LE(flake.position.z, center.z + 2000.0f);
        EXPECT_LE(flake.velocity.z, -50.0f);
        EXPECT_GE(flake.velocity.z, -200.0f);
        EXPECT_EQ(flake.velocity.x, 0.0f);
        EXPECT_EQ(flake.width, flake.height);
        EXPECT_GE(flake.width, 2.0f);
        EXPECT_LE(flake.width, 7.0f);
        EXPECT_TRUE(flake.alive);
    }
    // The clock stands still, so nothing dies: the field fills up to its maximum and stays there.
    for (int frame = 0; frame < 300; ++frame) m_snow->Update();
    EXPECT_EQ(m_snow->GetParticleCount(), CSnowEnvironment::kMaxParticleCount);
}

TEST_F(SnowEnvironmentTest, FlakesDieFiveHundredBelowOrSeventyThousandAwayFromTheSpawnCentre) {
    LookFrom(D3DXVECTOR3(0.0f, 0.0f, 1000.0f), D3DXVECTOR3(0.0f, 0.001f, 0.0f));  // almost straight down
    struct SCase {
        D3DXVECTOR3 move;
        uint32_t survivors;
    };
    // Flakes start 1500 to 2000 above the centre and at most 7000 from it across.
    const SCase cases[] = {
        {{0.0f, 0.0f, 1499.0f}, 10}, {{0.0f, 0.0f, 2501.0f}, 0},    {{62990.0f, 0.0f, 0.0f}, 10},
        {{77010.0f, 0.0f, 0.0f}, 0}, {{0.0f, -62990.0f, 0.0f}, 10}, {{0.0f, -77010.0f, 0.0f}, 0},
    };
    for (const SCase& test : cases) {
        m_snow->Enable();
        m_snow->SetCenterPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        m_snow->Update();
        ASSERT_EQ(m_snow->GetParticleCount(), 10u);
        // Snow is disabled before the move, so the Update that follows spawns nothing and the
        // count shows only survivors.
        m_snow->Disable();
        m_snow->SetCenterPosition(test.move);
        m_snow->Update();
        EXPECT_EQ(m_snow->GetParticleCount(), test.survivors)
            << test.move.x << " " << test.move.y << " " << test.move.z;
        // Destroy empties the field, so each case starts again from zero.
        m_snow->Destroy();
    }
}

TEST_F(SnowEnvironmentTest, FlakesFallByTheirSpeedAndSwayAlongTheirLastQuad) {
    m_snow->Enable();
    m_snow->Update();
    // Disabling stops the timed update from adding flakes, so before and after line up index by
    // index.
    m_snow->Disable();
    // Rendering first sets each flake's height axis, which the sway then follows.
    ASSERT_EQ(RenderDraws().size(), 1u);
    const std::vector<CSnowParticle> before = Flakes();
    UpdateAfter(1000);
    const std::vector<CSnowParticle> after = Flakes();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const CSnowParticle& old = before[i];
        const float sway = std::sin(old.swayPhase) / 10.0f;
        // After this one-second step, z changes by exactly velocity.z. x and y shift along the
        // height axis by sin(swayPhase)/10, and the phase advances by swaySpeed.
        EXPECT_FLOAT_EQ(after[i].position.z, old.position.z + old.velocity.z);
        EXPECT_FLOAT_EQ(after[i].position.x, old.position.x + old.heightAxis.x * sway);
        EXPECT_FLOAT_EQ(after[i].position.y, old.position.y + old.heightAxis.y * sway);
        EXPECT_FLOAT_EQ(after[i].swayPhase, old.swayPhase + old.swaySpeed);
    }
}

TEST_F(SnowEnvironmentTest, DisabledSnowLetsItsFlakesFallOutThenIdles) {
    m_snow->Enable();
    for (int frame = 0; frame < 3; ++frame) m_snow->Update();
    m_snow->Disable();
    UpdateAfter(100);
    // In 100 ms no flake can fall 500 below the centre, so all 30 remain and are still drawn.
    EXPECT_EQ(m_snow->GetParticleCount(), 30u);
    EXPECT_EQ(RenderDraws().size(), 1u);
    const D3DXVECTOR3 moved(10.0f, 20.0f, 30.0f);
    m_snow->SetCenterPosition(moved);
    EXPECT_EQ(m_snow->GetCenterPosition().x, 10.0f);

    // The slowest flake falls 50 a second from at most 2000 above the centre.
    UpdateAfter(51000);
    EXPECT_EQ(m_snow->GetParticleCount(), 0u);
    m_snow->SetCenterPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // Once disabled snow has no flakes, a new centre is ignored and x stays at 10.
    EXPECT_EQ(m_snow->GetCenterPosition().x, 10.0f);
    UpdateAfter(100);
    EXPECT_EQ(m_snow->GetParticleCount(), 0u);
    EXPECT_TRUE(RenderDraws().empty());
}

TEST_F(SnowEnvironmentTest, EnablingTwiceMakesTheBuffersOnceAndDestroyReleasesThem) {
    const UINT resourcesBefore = Device().LiveResourceCount();
    Device().ClearCalls();
    m_snow->Enable();
    m_snow->Enable();
    EXPECT_TRUE(m_snow->IsEnabled());
    const auto vertexBuffers = Device().CallsOf(D3DCall::CreateVertexBuffer);
    ASSERT_EQ(vertexBuffers.size(), 1u);
    EXPECT_EQ(vertexBuffers[0]->args,
              (std::vector<DWORD>{3000 * 4 * 20, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0x102, D3DPOOL_SYSTEMMEM}));
    const auto indexBuffers = Device().CallsOf(D3DCall::CreateIndexBuffer);
    ASSERT_EQ(indexBuffers.size(), 1u);
    EXPECT_EQ(indexBuffers[0]->args,
              (std::vector<DWORD>{3000 * 6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED}));
    const UINT resourcesEnabled = Device().LiveResourceCount();
    // Enable adds more than two resources: the two buffers and at least the snow texture.
    EXPECT_GT(resourcesEnabled, resourcesBefore + 2);  // both buffers and the snow image's texture

    m_snow->Update();
    m_snow->Destroy();
    EXPECT_FALSE(m_snow->IsEnabled());
    EXPECT_EQ(m_snow->GetParticleCount(), 0u);
    // Destroy releases exactly the two buffers; the texture stays with the resource manager.
    EXPECT_EQ(Device().LiveResourceCount(), resourcesEnabled - 2);
}

TEST_F(SnowEnvironmentTest, WithoutACameraNothingMovesSpawnsOrDraws) {
    m_snow->Enable();
    m_snow->Update();
    const std::vector<CSnowParticle> before = Flakes();
    // No camera 99 exists, so the current camera becomes null.
    m_cameras->SetCurrentCamera(99);
    ASSERT_EQ(m_cameras->GetCurrentCamera(), nullptr);
    UpdateAfter(1000);
    const std::vector<CSnowParticle> after = Flakes();
    // Without a camera, Update neither spawns nor kills, so the count stays 10 and no flake falls.
    ASSERT_EQ(after.size(), 10u);
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].position.z, before[i].position.z);
    EXPECT_TRUE(RenderDraws().empty());
}

TEST_F(SnowEnvironmentTest, EachFlakeIsAQuadAlongTheCameraUpAndCrossVectors) {
    LookFrom(D3DXVECTOR3(300.0f, -800.0f, 600.0f), D3DXVECTOR3(0.0f, 0.0f, 100.0f));
    m_snow->Enable();
    // Two updates give 20 flakes.
    m_snow->Update();
    m_snow->Update();
    CStateManager& states = CStateManager::Instance();
    // The states are read before rendering, to show afterwards that Render puts them back.
    const DWORD zWrite = states.GetRenderState(D3DRS_ZWRITEENABLE);
    const DWORD blend = states.GetRenderState(D3DRS_ALPHABLENDENABLE);
    const DWORD cull = states.GetRenderState(D3DRS_CULLMODE);

    const std::vector<const RecordedCall*> draws = RenderDraws();
    ASSERT_EQ(draws.size(), 1u);
    const RecordedCall& draw = *draws[0];
    // A triangle list over 80 vertices (20 flakes times 4) with 40 triangles (20 times 2),
    // starting at vertex and index 0.
    EXPECT_EQ(draw.args, (std::vector<DWORD>{D3DPT_TRIANGLELIST, 0, 80, 0, 40}));
    EXPECT_EQ(draw.stride, sizeof(SVertex));
    const DeviceState& state = *draw.state;
    EXPECT_EQ(state.vertexShader, DWORD{0x102});
    EXPECT_EQ(state.renderStates[D3DRS_ZWRITEENABLE], DWORD{FALSE});
    EXPECT_EQ(state.renderStates[D3DRS_ALPHABLENDENABLE], DWORD{TRUE});
    EXPECT_EQ(state.renderStates[D3DRS_SRCBLEND], DWORD{D3DBLEND_SRCALPHA});
    EXPECT_EQ(state.renderStates[D3DRS_DESTBLEND], DWORD{D3DBLEND_INVSRCALPHA});
    EXPECT_EQ(state.renderStates[D3DRS_CULLMODE], DWORD{D3DCULL_NONE});
    EXPECT_EQ(state.stageStates[0][D3DTSS_COLOROP], DWORD{D3DTOP_SELECTARG1});
    EXPECT_EQ(state.stageStates[0][D3DTSS_COLORARG1], DWORD{D3DTA_TEXTURE});
    EXPECT_EQ(state.stageStates[0][D3DTSS_ALPHAOP], DWORD{D3DTOP_SELECTARG1});
    EXPECT_EQ(state.stageStates[1][D3DTSS_COLOROP], DWORD{D3DTOP_DISABLE});
    EXPECT_NE(state.textures[0], nullptr);
    EXPECT_EQ(state.textures[1], nullptr);
    EXPECT_EQ(states.GetRenderState(D3DRS_ZWRITEENABLE), zWrite);
    EXPECT_EQ(states.GetRenderState(D3DRS_ALPHABLENDENABLE), blend);
    EXPECT_EQ(states.GetRenderState(D3DRS_CULLMODE), cull);

    // Drawn vertex k is the one index k names.
    const CCamera& camera = *m_cameras->GetCurrentCamera();
    const std::vector<SVertex> vertices = draw.Vertices<SVertex>();
    ASSERT_EQ(vertices.size(), draw.indices.size());
    ASSERT_EQ(vertices.size(), 20u * 6);
    const std::vector<CSnowParticle> flakes = Flakes();
    // Each quad is two triangles, 0 2 1 and 2 3 1, over its four corners.
    const DWORD order[6] = {0, 2, 1, 2, 3, 1};
    const float corner[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};  // height axis, width axis signs
    for (size_t k = 0; k < vertices.size(); ++k) {
        const size_t flake = k / 6;
        const DWORD vertex = order[k % 6];
        ASSERT_EQ(draw.indices[k], flake * 4 + vertex);
        const CSnowParticle& particle = flakes[flake];
        // Height runs along the camera's cross vector and width along its up vector. For example,
        // vertex 3 is the position plus cross*height plus up*width.
        const D3DXVECTOR3 expected = particle.position + camera.GetCross() * (particle.height * corner[vertex][0]) +
                                     camera.GetUp() * (particle.width * corner[vertex][1]);
        EXPECT_NEAR(vertices[k].position.x, expected.x, 1e-2f);
        EXPECT_NEAR(vertices[k].position.y, expected.y, 1e-2f);
        EXPECT_NEAR(vertices[k].position.z, expected.z, 1e-2f);
        // The texture coordinate comes from the corner's bits: vertex 2 gives u 0, v 1, and vertex
        // 3 gives u 1, v 1.
        EXPECT_EQ(vertices[k].texCoord.x, static_cast<float>(vertex & 1));
        EXPECT_EQ(vertices[k].texCoord.y, static_cast<float>(vertex >> 1));
    }
}

TEST_F(SnowEnvironmentTest, AFailedCreationStillEnablesYetDrawsNothing) {
    // Only the next vertex-buffer creation fails, with out of video memory.
    Device().Script().FailNext(D3DCall::CreateVertexBuffer, D3DERR_OUTOFVIDEOMEMORY);
    m_snow->Enable();
    EXPECT_TRUE(m_snow->IsEnabled());
    m_snow->Update();
    // Flakes still spawn and count as usual without a buffer; only drawing is skipped.
    EXPECT_EQ(m_snow->GetParticleCount(), 10u);
    EXPECT_TRUE(RenderDraws().empty());
    // The failure is logged under CSnowEnvironment::Create.
    EXPECT_NE(Errors().find("CSnowEnvironment::Create"), std::string::npos);
}

}  // namespace
