// The terrain renderers on the recording device: the draw plan of a frame (levels of detail,
// bands, layers, shadow pass, splat limit), the statistics and the software buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "engine/graphics/Camera.h"
#include "engine/graphics/StateManager.h"
#include "world/map/SpeedTreeWrapper.h"
#include "world/map/Terrain.h"
#include "world/map/tests/MapFixture.h"

namespace {

using maptest::MapFixture;
using maptest::SMapText;

constexpr float kPatch = 3200.0f;
// The player stands on the corner shared by the four sectors of a 2 x 2 map, so the window of
// radius 128 covers patches 0 to 15 on both axes; patch 8's centre is 27200.
constexpr float kCorner = 25600.0f;
constexpr float kPatchCentre = 8 * kPatch + kPatch / 2;

// Each test loads the map through Load, aims the one camera with LookFrom and reads one OnRender's
// recorded calls through Frame. Draws are matched back to visible patches by the vertex buffer
// they read.
class MapOutdoorTerrainRenderTest : public MapFixture {
protected:
    // The cameras go before the base fixture tears down. The global behaviour flags, which the
    // shader test switches, get back the value saved when the fixture was built, so later tests
    // start from it.
    void TearDown() override {
        m_cameras.reset();
        CGraphicBase::BehaviorFlags = m_behaviour;
        MapFixture::TearDown();
    }

    // The 2 x 2 map with radius 128, the player at the corner, every part but the terrain hidden.
    CMapOutdoor& Load(bool softwareTiling) {
        // Two sectors on each axis, so the window round their shared corner lies over all four.
        maptool::CMapFiles files = MapFiles("map_test", 2, 2);
        Serve(files);
        m_manager = std::make_unique<CMapManager>();
        // Set before the map is created and loaded, so the map is built in the chosen mode.
        m_manager->EnableSoftwareTiling(softwareTiling);
        m_manager->CreateMap();
        EXPECT_TRUE(m_manager->LoadMap("map_test", kCorner, kCorner, 0.0f));
        CMapOutdoor& map = *m_manager->GetMapOutdoor();
        map.UpdateFrame(kCorner, kCorner, 0.0f);
        // With these parts hidden, every indexed draw of a frame belongs to the terrain, which
        // DistanceOfDraw relies on.
        for (int32_t part : {CMapOutdoor::PART_OBJECT, CMapOutdoor::PART_TREE, CMapOutdoor::PART_WATER,
                             CMapOutdoor::PART_SKY, CMapOutdoor::PART_CLOUD})
            map.SetVisiblePart(part, false);
        return map;
    }

    // A camera high above map position (x, y) looking straight down (or up) with a wide view,
    // so every patch of the window is in (or out of) the frustum.
    void LookFrom(float x, float y, bool down = true) {
        // The camera manager is made on the first call only; later calls re-aim the same camera 1.
        if (!m_cameras) {
            m_cameras = std::make_unique<CCameraManager>();
            m_cameras->AddCamera(1);
            m_cameras->SetCurrentCamera(1);
        }
        // Map y becomes world -y. The target sits straight below the eye (down) or 20000 above it
        // (up), so the view runs along z and the up vector (0, 1, 0) is never parallel to it.
        const D3DXVECTOR3 eye(x, -y, 20000.0f);
        const D3DXVECTOR3 target(x, -y, down ? 0.0f : 40000.0f);
        m_cameras->GetCurrentCamera()->SetViewParams(eye, target, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
        // Half of 150 degrees is 75, and tan 75° is about 3.73, so from 20000 up the view reaches
        // about 74600 units to each side at height 0. That is far beyond the window's half width
        // of 25600. Looking up, all the terrain lies behind the camera.
        D3DXMatrixPerspectiveFovRH(&CGraphicBase::ProjectionMatrix, D3DXToRadian(150.0f), 4.0f / 3.0f, 100.0f,
                                   100000.0f);
        CStateManager& states = CStateManager::Instance();
        states.SetTransform(D3DTS_VIEW, &m_cameras->GetCurrentCamera()->GetViewMatrix());
        states.SetTransform(D3DTS_PROJECTION, &CGraphicBase::ProjectionMatrix);
    }

    std::vector<const RecordedCall*> Frame(CMapOutdoor& map) {
        // Clearing first leaves only this frame's calls in the recording.
        Device().ClearCalls();
        map.OnRender();
        // Only the indexed draws are returned; other recorded calls are ignored.
        return Device().CallsOf(D3DCall::DrawIndexedPrimitive);
    }

    // The proxy whose patch vertex buffer a hardware draw reads.
    float DistanceOfDraw(CMapOutdoor& map, const RecordedCall& draw) {
        std::map<int32_t, float> distances;
        // Visible list entries are (distance, proxy index); they are inverted here to look up a
        // proxy's distance.
        for (const auto& [distance, proxy] : map.GetVisiblePatchList()) distances[proxy] = distance;
        const IDirect3DVertexBuffer8* buffer = draw.state->streams[0].buffer;
        const auto& proxies = map.GetPatchProxies();
        for (size_t i = 0; i < proxies.size(); ++i) {
            const CGraphicVertexBuffer* vertices = proxies[i].GetTerrainVertexBuffer();
            // at() throws if the matching proxy is not in the visible list, so such a draw fails
            // the test instead of yielding a distance.
            if (vertices && vertices->GetD3DVertexBuffer() == buffer) return distances.at(static_cast<int32_t>(i));
        }
        // Reached when no proxy's buffer is the one bound on stream 0. The -1 falls in no band.
        ADD_FAILURE() << "a draw of no visible patch";
        return -1.0f;
    }

    static bool Has(const std::vector<CMapOutdoor::TVisiblePatch>& list, float distance) {
        // An exact float comparison, which holds because the expected distances are exact sums of
        // hundreds.
        return std::any_of(list.begin(), list.end(), [&](const auto& entry) { return entry.first == distance; });
    }

    std::unique_ptr<CCameraManager> m_cameras;
    DWORD m_behaviour = CGraphicBase::BehaviorFlags;
};

TEST_F(MapOutdoorTerrainRenderTest, LevelsOfDetailRiseAtHalfAndThreeQuartersOfTheViewRadius) {
    CMapOutdoor& map = Load(false);
    LookFrom(kPatchCentre, kPatchCentre);
    // 12800 and 19200 are half and three quarters of 25600, which is half the width of the
    // 16-patch window (16 × 3200 = 51200).
    EXPECT_FLOAT_EQ(map.GetNearPatchDistance(), 12800.0f);
    EXPECT_FLOAT_EQ(map.GetFarPatchDistance(), 19200.0f);
    const std::vector<const RecordedCall*> draws = Frame(map);
    const auto& list = map.GetVisiblePatchList();
    // All 16 x 16 patches of the window are in the wide frustum.
    ASSERT_EQ(list.size(), 256u);
    // Distances on both sides of both borders must be present so that every level is exercised.
    for (float distance : {9600.0f, 12800.0f, 16000.0f, 19200.0f}) ASSERT_TRUE(Has(list, distance)) << distance;

    CTerrainIndexBuffers& levels = map.GetIndexBuffers();
    std::set<float> seen;
    for (const RecordedCall* draw : draws) {
        const float distance = DistanceOfDraw(map, *draw);
        // Traced: 9600 gives level 0, 12800 and 16000 give level 1, 19200 gives level 2; each
        // border belongs to the higher level.
        const uint32_t level = distance >= 19200.0f ? 2 : distance >= 12800.0f ? 1 : 0;
        EXPECT_EQ(draw->state->indices, levels.GetIndexBuffer(level)->GetD3DIndexBuffer()) << distance;
        EXPECT_EQ(draw->Arg(0), static_cast<DWORD>(CTerrainIndexBuffers::GetPrimitiveType(level))) << distance;
        // Arg(4) is the primitive count. Level 0 is checked against a fixed count, the other
        // levels against their index count over three.
        EXPECT_EQ(draw->Arg(4), level == 0 ? 572u : levels.GetIndexCount(level) / 3) << distance;
        seen.insert(distance);
    }
    // Every visible patch is drawn: the far band as silhouettes.
    EXPECT_EQ(seen.size(), std::set<float>({0, 3200, 6400, 9600, 12800, 16000, 19200, 22400, 25600}).size());
}

TEST_F(MapOutdoorTerrainRenderTest, WithoutEnvironmentTheHardwareBandsEndAt1800And11600) {
    CMapOutdoor& map = Load(false);
    // 1200 units off a patch centre: distances 1200, 2000, ..., 10800, 11600, 14000, ...
    LookFrom(kPatchCentre + 1200.0f, kPatchCentre);
    // Fog is switched on before the frame so the test can see the renderer put it back afterwards.
    CStateManager::Instance().SetRenderState(D3DRS_FOGENABLE, TRUE);
    const std::vector<const RecordedCall*> draws = Frame(map);
    const auto& list = map.GetVisiblePatchList();
    // 1200 and 2000 lie on either side of the 1800 fog border; 11600 and 14000 lie on either side
    // of the far band's border.
    for (float distance : {1200.0f, 2000.0f, 11600.0f, 14000.0f}) ASSERT_TRUE(Has(list, distance)) << distance;

    for (const RecordedCall* draw : draws) {
        const float distance = DistanceOfDraw(map, *draw);
        const DeviceState& state = *draw->state;
        // Traced: 1200 gets no fog, 2000 and 11600 get fog, 14000 is drawn as a silhouette.
        const bool farBand = distance > 11600.0f;
        EXPECT_EQ(state.renderStates[D3DRS_FOGENABLE], static_cast<DWORD>(distance > 1800.0f && !farBand)) << distance;
        // The far band: a silhouette in the fog colour (white without an environment).
        EXPECT_EQ(state.stageStates[0][D3DTSS_COLORARG1] == D3DTA_TFACTOR, farBand) << distance;
        EXPECT_EQ(state.textures[0] == nullptr, farBand) << distance;
        // Checked on every draw, the banded ones too, not just the silhouettes.
        EXPECT_EQ(state.renderStates[D3DRS_TEXTUREFACTOR], 0xFFFFFFFFu);
    }
    // The fog state and the saved states are back; the stages are empty.
    const DeviceState& after = Device().State();
    EXPECT_EQ(after.renderStates[D3DRS_FOGENABLE], static_cast<DWORD>(TRUE));
    EXPECT_EQ(after.renderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(FALSE));
    EXPECT_EQ(after.stageStates[0][D3DTSS_TEXCOORDINDEX], 0u);
    EXPECT_EQ(after.stageStates[1][D3DTSS_TEXTURETRANSFORMFLAGS], static_cast<DWORD>(D3DTTFF_DISABLE));
    EXPECT_EQ(after.textures[0], nullptr);
    EXPECT_EQ(after.textures[1], nullptr);
}

TEST_F(MapOutdoorTerrainRenderTest, TheSoftwareFogBandEndsAt10800AndTheFarBandNeedsHardwareShaders) {
    CMapOutdoor& map = Load(true);
    // The same 1200 offset, so 10800 and 11600 straddle the software renderer's border.
    LookFrom(kPatchCentre + 1200.0f, kPatchCentre);
    const auto& list = map.GetVisiblePatchList();
    for (bool shaders : {false, true}) {
        // The flag decides the far band: with software vertex processing it is not drawn at all.
        CGraphicBase::BehaviorFlags =
            shaders ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        const std::vector<const RecordedCall*> draws = Frame(map);
        // Checked after each frame, since each frame rebuilds the list.
        ASSERT_TRUE(Has(list, 10800.0f));
        ASSERT_TRUE(Has(list, 11600.0f));
        // One layer a patch without the shadow pass, in list order; then the far band's silhouettes.
        const size_t banded = static_cast<size_t>(
            std::count_if(list.begin(), list.end(), [](const auto& entry) { return entry.first <= 10800.0f; }));
        // Traced: without hardware processing there is one draw for each entry up to 10800; with
        // it, one draw for every entry.
        ASSERT_EQ(draws.size(), shaders ? list.size() : banded);
        for (size_t i = 0; i < draws.size(); ++i) {
            const DeviceState& state = *draws[i]->state;
            // draws[i] is paired with list[i], so these checks rely on the draws following the
            // list order, with the entries beyond 10800 at its end.
            const float distance = list[i].first;
            if (distance > 10800.0f) {
                // Here the far band uses pre-transformed vertices and the level-2 index buffer.
                EXPECT_EQ(state.vertexShader, static_cast<DWORD>(D3DFVF_XYZRHW)) << distance;
                EXPECT_EQ(state.indices, map.GetIndexBuffers().GetIndexBuffer(2)->GetD3DIndexBuffer());
                continue;
            }
            EXPECT_EQ(state.streams[0].stride, 40u);
            const bool fogBand = distance > 1800.0f;
            // In the fog band the stage blends the texture (arg 1) with the texture factor (arg 2)
            // by the diffuse alpha. Nearer than 1800, the texture is taken alone.
            EXPECT_EQ(state.stageStates[0][D3DTSS_COLOROP],
                      static_cast<DWORD>(fogBand ? D3DTOP_BLENDDIFFUSEALPHA : D3DTOP_SELECTARG1))
                << distance;
            EXPECT_EQ(state.stageStates[0][D3DTSS_COLORARG2],
                      static_cast<DWORD>(fogBand ? D3DTA_TFACTOR : D3DTA_DIFFUSE));
        }
    }
}

TEST_F(MapOutdoorTerrainRenderTest, WireframeDrawsEachPatchAgainInLinesWithoutFogOrTextures) {
    CMapOutdoor& map = Load(false);
    LookFrom(kPatchCentre + 1200.0f, kPatchCentre);
    // Fog is turned on first, so both the lines' fog-off and its restoring show.
    CStateManager::Instance().SetRenderState(D3DRS_FOGENABLE, TRUE);
    // The solid frame's draw count, used to size the wireframe frame.
    const size_t solid = Frame(map).size();
    ASSERT_GT(solid, 0u);
    map.SetWireframe(true);
    const std::vector<const RecordedCall*> draws = Frame(map);
    // Every band, the far band's silhouettes too: each draw followed by its lines.
    ASSERT_EQ(draws.size(), 2 * solid);
    for (size_t i = 0; i < draws.size(); i += 2) {
        const DeviceState& fill = *draws[i]->state;
        const DeviceState& lines = *draws[i + 1]->state;
        EXPECT_EQ(fill.renderStates[D3DRS_FILLMODE], static_cast<DWORD>(D3DFILL_SOLID)) << i;
        EXPECT_EQ(lines.renderStates[D3DRS_FILLMODE], static_cast<DWORD>(D3DFILL_WIREFRAME)) << i;
        EXPECT_EQ(lines.renderStates[D3DRS_FOGENABLE], static_cast<DWORD>(FALSE)) << i;
        EXPECT_EQ(lines.textures[0], nullptr) << i;
        EXPECT_EQ(lines.textures[1], nullptr) << i;
        // The same patch with the same primitives.
        EXPECT_EQ(lines.streams[0].buffer, fill.streams[0].buffer) << i;
        EXPECT_EQ(lines.indices, fill.indices) << i;
        EXPECT_EQ(draws[i + 1]->Arg(4), draws[i]->Arg(4)) << i;
    }
    // Fill mode and fog are back to their values from before the frame.
    EXPECT_EQ(Device().State().renderStates[D3DRS_FILLMODE], static_cast<DWORD>(D3DFILL_SOLID));
    EXPECT_EQ(Device().State().renderStates[D3DRS_FOGENABLE], static_cast<DWORD>(TRUE));
}

TEST_F(MapOutdoorTerrainRenderTest, AOneTexturePatchWithShadowIsTwoDrawsAndTheLimitStopsAfterThem) {
    // Both renderers run, each with a freshly loaded map.
    for (bool software : {false, true}) {
        CMapOutdoor& map = Load(software);
        LookFrom(kPatchCentre, kPatchCentre);
        map.SetDrawShadow(true);
        // Reassigned below for the frame with the splat limit.
        std::vector<const RecordedCall*> draws = Frame(map);
        const size_t patches = map.GetVisiblePatchList().size();
        int32_t patchCount = 0, splatCount = 0;
        float average = 0.0f;
        std::vector<int32_t> textures;
        m_manager->GetRenderedSplatNum(&patchCount, &splatCount, &average, &textures);
        // The far band is only drawn by the hardware renderer and is no splat.
        const int32_t inBands = patchCount;
        EXPECT_GT(inBands, 0);
        // At most the visible count, since far-band patches are not counted.
        EXPECT_LE(static_cast<size_t>(inBands), patches);
        // Two splats for each banded patch: its one texture layer and the shadow pass.
        EXPECT_EQ(splatCount, 2 * inBands) << software;
        EXPECT_FLOAT_EQ(average, 4.0f);
        EXPECT_EQ(textures, std::vector<int32_t>{1});

        // The first patch: its layer covers (stage 1 alpha from stage 0), then the shadow darkens.
        ASSERT_GE(draws.size(), 2u);
        const DeviceState& layer = *draws[0]->state;
        const DeviceState& shadow = *draws[1]->state;
        EXPECT_EQ(layer.stageStates[1][D3DTSS_ALPHAARG1], static_cast<DWORD>(D3DTA_CURRENT));
        EXPECT_EQ(layer.renderStates[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_SRCALPHA));
        // ZERO and SRCCOLOR give destination times source colour, so the shadow only darkens what
        // the layer drew.
        EXPECT_EQ(shadow.renderStates[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_ZERO));
        EXPECT_EQ(shadow.renderStates[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_SRCCOLOR));
        EXPECT_EQ(shadow.stageStates[1][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_DISABLE));
        if (!software) {
            EXPECT_EQ(shadow.renderStates[D3DRS_LIGHTING], static_cast<DWORD>(TRUE));
            // Under this multiplying blend, white fog leaves the destination unchanged, so fogged
            // shadows fade out instead of tinting.
            EXPECT_EQ(shadow.renderStates[D3DRS_FOGCOLOR], 0xFFFFFFFFu);
        }

        // A splat limit of 0: one layer and its shadow, then nothing.
        map.SetSplatLimit(0);
        draws = Frame(map);
        EXPECT_EQ(draws.size(), 2u) << software;
        m_manager->GetRenderedSplatNum(&patchCount, &splatCount, &average, &textures);
        EXPECT_EQ(patchCount, 1);
        EXPECT_EQ(splatCount, 2);
        // Drops this manager and its map before the next pass loads a new one.
        m_manager.reset();
    }
}

TEST_F(MapOutdoorTerrainRenderTest, SoftwareCharacterShadowsFallOnlyOnPatchesNearThePlayer) {
    CMapOutdoor& map = Load(true);
    // The texture has to exist before the frame; the assertion stops the test if it was not made.
    map.CreateCharacterShadowTexture();
    ASSERT_NE(map.GetCharacterShadowTexture(), nullptr);
    LookFrom(kPatchCentre, kPatchCentre);
    map.SetDrawShadow(true);
    map.SetDrawCharacterShadow(true);
    const std::vector<const RecordedCall*> draws = Frame(map);
    // The player stands on the corner: the four patches round it have their centres 2263 units
    // away, every other one 5060 or more.
    size_t shadowed = 0;
    for (const RecordedCall* draw : draws)
        if (draw->state->textures[1] == map.GetCharacterShadowTexture()) {
            ++shadowed;
            EXPECT_EQ(draw->state->renderStates[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_SRCCOLOR));
        }
    // Four means the reach of the character shadow lies between 2263 and 5060 units from the
    // player.
    EXPECT_EQ(shadowed, 4u);
}

TEST_F(MapOutdoorTerrainRenderTest, AnEmptyListDrawsNothingAndLeavesTheStatisticsAtZero) {
    CMapOutdoor& map = Load(false);
    LookFrom(kPatchCentre, kPatchCentre);
    // Turned off first, so finding it on after the frame shows the terrain render set it.
    CSpeedTreeWrapper::SetSelfShadowStage(false);
    ASSERT_FALSE(Frame(map).empty());
    // Drawing the terrain turns the trees' second stage on.
    EXPECT_TRUE(CSpeedTreeWrapper::IsSelfShadowStage());
    // Looking up leaves no patch in the frustum.
    LookFrom(kPatchCentre, kPatchCentre, false);
    EXPECT_TRUE(Frame(map).empty());
    EXPECT_TRUE(map.GetVisiblePatchList().empty());
    // The outputs start at values the call has to overwrite: -1 and a non-empty list.
    int32_t patchCount = -1, splatCount = -1;
    float average = -1.0f;
    std::vector<int32_t> textures{7};
    m_manager->GetRenderedSplatNum(&patchCount, &splatCount, &average, &textures);
    EXPECT_EQ(patchCount, 0);
    EXPECT_EQ(splatCount, 0);
    EXPECT_EQ(average, 0.0f);
    EXPECT_TRUE(textures.empty());
}

TEST_F(MapOutdoorTerrainRenderTest, TheSoftwareBuffersAreMadeOnceWithTheMapAndOutliveItsLoads) {
    // Counting from here isolates the buffers that this Load creates.
    const size_t before = Device().Count(D3DCall::CreateVertexBuffer);
    CMapOutdoor& map = Load(true);
    const std::vector<const RecordedCall*> created = Device().CallsOf(D3DCall::CreateVertexBuffer);
    std::vector<DWORD> lengths;
    // The first 16 buffers created after the count. Fewer than 16 fails the size assertion below.
    for (size_t i = before; i < before + 16 && i < created.size(); ++i) lengths.push_back(created[i]->Arg(0));
    std::sort(lengths.begin(), lengths.end());
    ASSERT_EQ(lengths.size(), 16u);
    // Sorted, the lengths fall into two groups of eight.
    EXPECT_EQ(lengths.front(), 4624u);
    EXPECT_EQ(lengths[7], 4624u);
    EXPECT_EQ(lengths[8], 11560u);
    // Usage and pool are read from the first of these buffers only.
    EXPECT_EQ(created[before]->Arg(1), static_cast<DWORD>(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(created[before]->Arg(3), static_cast<DWORD>(D3DPOOL_SYSTEMMEM));
    // Loading again runs Destroy: the rings stay.
    ASSERT_TRUE(m_manager->LoadMap("map_test", kCorner, kCorner, 0.0f));
    EXPECT_TRUE(map.HasSoftwareBuffers());
    const UINT live = Device().LiveResourceCount();
    m_manager.reset();
    // Dropping the manager leaves at least 16 fewer live device resources.
    EXPECT_LE(Device().LiveResourceCount() + 16, live);
}

}  // namespace
