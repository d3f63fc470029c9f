// The outdoor map's passes on the recording device, over the sample map with three houses put in
// its first sector: which passes run under the part mask and the dungeon flag, the order objects
// and patches come in, the view radius' patch distances, the guild overlay's pulse and the water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/base/Timer.h"
#include "engine/graphics/AttributeData.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GraphicThing.h"
#include "platform/os/Clock.h"
#include "tools/map/SampleMap.h"
#include "world/map/tests/MapFixture.h"

namespace {

// The eye stands south of the pond (map y grows northwards on screen, world y is its negation)
// and looks north over it; the houses stand on the line of sight at map y 10000, 14000 and
// 18000, written out of order.
constexpr float kEyeX = 12800.0f;
// The eye's map y is south of every house, so all three houses lie ahead of the camera.
constexpr float kEyeMapY = 8000.0f;
// The houses are listed out of order, so the farthest-first test cannot pass on insertion order
// alone.
const float kHouseMapY[] = {10000.0f, 18000.0f, 14000.0f};
// This offset is added to every test time, so test time t reads as kClockBase + t on the os clock.
constexpr uint32_t kClockBase = 500000;

class MapOutdoorRenderTest : public maptest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        if (HasFatalFailure()) return;
        // The factories let the property pack's house models (gr2) and attribute data (mdatr) load
        // as resources.
        m_resources->RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        m_resources->RegisterResourceFactory("mdatr", [](const char* name) { return new CAttributeData(name); });
        m_culling = std::make_unique<CCullingManager>();
        m_cameras = std::make_unique<CCameraManager>();
        // Turning off real-time mode keeps the timer from following the wall clock.
        m_timer.SetRealTimeMode(false);
        CreateDeformVertexBufferPool();
        SetClock(0);
    }
    void TearDown() override {
        // The manager is released first, while the deform pool and managers created in SetUp still
        // exist.
        m_manager.reset();
        DestroyDeformVertexBufferPool();
        m_cameras.reset();
        m_culling.reset();
        // Removing the millisecond source and restarting the application clock stop later tests
        // from reading this fixture's m_now.
        os::SetMillisecondSource(nullptr);
        InitAppClock();
        MapFixture::TearDown();
    }

    // The os clock (and the application clock, which starts with it) at t milliseconds.
    void SetClock(uint32_t t) {
        m_now = kClockBase + t;
        os::SetMillisecondSource([this] { return m_now; });
        // Only t = 0 restarts the application clock; later calls move time forward from that
        // start.
        if (t == 0) InitAppClock();
    }

    // The sample map with the houses in sector (0, 0) and the 30 water textures, loaded round
    // the player at map position (x, y).
    CMapOutdoor& Load(float x = kEyeX, float y = 12800.0f) {
        maptool::CMapFiles files;
        maptool::AddSampleMap(files);
        maptool::AddSampleProperties(files);
        std::vector<maptool::SAreaObject> houses;
        for (float houseY : kHouseMapY) {
            maptool::SAreaObject house;
            house.x = kEyeX;
            // Each house is stored at world y, the negation of its map y.
            house.y = -houseY;
            house.crc = maptool::kSampleBuildingCRC;
            houses.push_back(house);
        }
        maptool::AddText(files, maptool::SectorFolder("map_sample", 0, 0) + "/AreaData.txt",
                         maptool::MakeAreaDataText(houses));
        // The blocker mask is a checker of half-transparent and opaque white, loaded under the
        // name the map looks for.
        files.Add(CMapOutdoor::kPCBlockerTextureName,
                  maptool::EncodeDds32(maptool::MakeCheckerImage(4, 2, 0x80FFFFFF, 0xFFFFFFFF)));
        // Water textures are numbered 01 to kWaterTextureCount; the water test relies on this
        // 1-based naming.
        for (uint32_t i = 1; i <= CMapOutdoor::kWaterTextureCount; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "d:/dorn Work/special/water/%02u.dds", i);
            files.Add(name, maptool::EncodeDds32(maptool::MakeCheckerImage(4, 2, 0xFF2040A0, 0xFF3050B0)));
        }
        CMapManager& manager = Manager(files);
        const std::vector<uint8_t> pack = maptool::MakeSamplePropertyPack();
        // The property pack is served as a loose file before the property manager is initialised
        // from it, and that happens before the map loads.
        m_packs->SetLooseFile("pack/property.velmarix",
                              std::string_view(reinterpret_cast<const char*>(pack.data()), pack.size()));
        EXPECT_TRUE(manager.GetPropertyManager().Initialize("pack/property"));
        EXPECT_TRUE(manager.LoadMap("map_sample", x, y, 0.0f));
        return *manager.GetMapOutdoor();
    }

    // The camera at map position (x, y) 2500 high, looking 6000 units north and down.
    static void LookNorth(float x = kEyeX, float mapY = kEyeMapY) {
        // The view uses a 40-degree field, a 4:3 aspect, and near and far planes at 100 and 50000.
        CScreen::SetPerspective(40.0f, 4.0f / 3.0f, 100.0f, 50000.0f);
        // The eye is at world (x, -mapY, 2500) and aims at a ground point 6000 units north at
        // height 0, with z as the up axis.
        CScreen::SetEyeCamera(x, -mapY, 2500.0f, x, -(mapY + 6000.0f), 0.0f, 0.0f, 0.0f, 1.0f);
    }

    // Runs one pass inside a scene and keeps its draws.
    template <typename Pass>
    std::vector<const RecordedCall*> Draws(Pass&& pass) {
        // Calls from earlier passes are cleared, so only this pass's draws are collected.
        Device().ClearCalls();
        EXPECT_TRUE(CStateManager::Instance().BeginScene());
        pass();
        CStateManager::Instance().EndScene();
        std::vector<const RecordedCall*> draws;
        // All four draw-call kinds count as draws.
        for (const RecordedCall& call : Device().Calls())
            if (call.call == D3DCall::DrawPrimitive || call.call == D3DCall::DrawIndexedPrimitive ||
                call.call == D3DCall::DrawPrimitiveUP || call.call == D3DCall::DrawIndexedPrimitiveUP)
                draws.push_back(&call);
        return draws;
    }

    // The house a draw belongs to (by its world translation), or -1.
    static int HouseOf(const RecordedCall& draw) {
        // A draw belongs to a house when its world translation matches the house's world x and y
        // to within 1 unit.
        const D3DMATRIX world = draw.state->GetTransform(D3DTS_WORLD);
        for (int i = 0; i < 3; ++i)
            if (std::fabs(world._41 - kEyeX) < 1.0f && std::fabs(world._42 + kHouseMapY[i]) < 1.0f) return i;
        return -1;
    }

    CTimer m_timer;
    std::unique_ptr<CCullingManager> m_culling;
    std::unique_ptr<CCameraManager> m_cameras;
    // The millisecond source lambda reads this value.
    uint32_t m_now = kClockBase;
};

TEST_F(MapOutdoorRenderTest, TheViewRadiusSetsThePatchDistances) {
    CMapOutdoor& map = Load();
    // The near distance is the radius times 100 (128 × 100 = 12800), and the far distance is 1.5
    // times that (19200).
    ASSERT_EQ(map.GetViewRadius(), 128);
    EXPECT_FLOAT_EQ(map.GetNearPatchDistance(), 12800.0f);
    EXPECT_FLOAT_EQ(map.GetFarPatchDistance(), 19200.0f);
}

TEST_F(MapOutdoorRenderTest, VisiblePatchesAreListedNearestFirstAndThoseBehindTheEyeAreLeftOut) {
    CMapOutdoor& map = Load();
    LookNorth();
    // Rendering fills the visible patch list.
    map.Render();
    const auto& visible = map.GetVisiblePatchList();
    ASSERT_FALSE(visible.empty());
    // Entries are (distance, index) pairs, so sorting them puts the nearest first.
    EXPECT_TRUE(std::is_sorted(visible.begin(), visible.end()));
    size_t used = 0;
    for (const CTerrainPatchProxy& proxy : map.GetPatchProxies()) used += proxy.isUsed();
    EXPECT_LT(visible.size(), used) << "the frustum leaves some patches out";
    for (const auto& [distance, index] : visible) {
        const CTerrainPatchProxy& proxy = map.GetPatchProxies()[static_cast<size_t>(index)];
        const D3DXVECTOR3& centre = proxy.GetCenterPosition();
        EXPECT_TRUE(proxy.isUsed());
        // The distance is the larger axis gap in map coordinates; for example, a centre at (14400,
        // 9600) gives max(1600, 1600) = 1600.
        EXPECT_FLOAT_EQ(distance, std::max(std::fabs(centre.x - kEyeX), std::fabs(centre.y - kEyeMapY)));
        // Nothing well behind the eye (the view looks towards larger map y).
        EXPECT_GT(centre.y, kEyeMapY - 3200.0f) << "patch " << index;
    }
}

TEST_F(MapOutdoorRenderTest, ObjectsAreDrawnFarthestFirst) {
    CMapOutdoor& map = Load();
    LookNorth();
    // With trees and terrain turned off, the house draws are easy to pick out.
    map.SetVisiblePart(CMapOutdoor::PART_TREE | CMapOutdoor::PART_TERRAIN, false);
    std::vector<int> order;
    for (const RecordedCall* draw : Draws([&] { map.Render(); })) {
        const int house = HouseOf(*draw);
        // Consecutive draws of the same house collapse into one entry, so the list records the
        // order of houses.
        if (house >= 0 && (order.empty() || order.back() != house)) order.push_back(house);
    }
    // Map y 18000, 14000, 10000: the second, third and first house written.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
}

TEST_F(MapOutdoorRenderTest, WithoutTheTerrainBitOrInADungeonNoPatchIsListedButObjectsAndTreesAreDrawn) {
    struct SCase {
        bool terrainBit;
        bool dungeon;
        bool patches;
    };
    for (const SCase& c : {SCase{true, false, true}, SCase{false, false, false}, SCase{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "terrain bit " << c.terrainBit << ", dungeon " << c.dungeon);
        // The map is reloaded for each case, so the flags of one case do not carry into the next.
        CMapOutdoor& map = Load();
        LookNorth();
        map.SetVisiblePart(CMapOutdoor::PART_TERRAIN, c.terrainBit);
        map.SetDungeon(c.dungeon);
        // Patch draws are recognised by their stream 0 buffer being one of the patch vertex
        // buffers.
        std::set<const void*> patchBuffers;
        for (const CTerrainPatchProxy& proxy : map.GetPatchProxies())
            if (CGraphicVertexBuffer* buffer = proxy.GetTerrainVertexBuffer())
                patchBuffers.insert(buffer->GetD3DVertexBuffer());
        size_t houses = 0, patches = 0, others = 0;
        for (const RecordedCall* draw : Draws([&] { map.Render(); })) {
            if (HouseOf(*draw) >= 0)
                ++houses;
            else if (patchBuffers.count(draw->state->streams[0].buffer))
                ++patches;
            else
                ++others;
        }
        // Both the visible list and the actual patch draws must follow the case.
        EXPECT_EQ(!map.GetVisiblePatchList().empty(), c.patches);
        EXPECT_EQ(patches > 0, c.patches);
        EXPECT_GT(houses, 0u);
        EXPECT_GT(others, 0u) << "the trees";

        // The trees go with their bit.
        map.SetVisiblePart(CMapOutdoor::PART_TREE, false);
        size_t othersWithoutTrees = 0;
        for (const RecordedCall* draw : Draws([&] { map.Render(); }))
            othersWithoutTrees += HouseOf(*draw) < 0 && !patchBuffers.count(draw->state->streams[0].buffer);
        EXPECT_LT(othersWithoutTrees, others);
    }
}

TEST_F(MapOutdoorRenderTest, TheGuildOverlayPulsesBetweenATenthAndAThirdEveryThreeSeconds) {
    const struct {
        uint32_t t;
        float alpha;
    } cases[] = {{0, 0.35f}, {750, 0.225f}, {1500, 0.1f}, {2250, 0.225f}, {3000, 0.35f}, {4500, 0.1f}};
    // The pulse is a triangle wave with a 3000 ms period: 0.35 at 0, down to 0.1 at 1500, and back
    // up through 0.225 at 750 and 2250.
    for (const auto& c : cases) EXPECT_NEAR(CMapOutdoor::GetMarkedAreaAlpha(c.t), c.alpha, 1e-5f) << c.t;
    for (uint32_t t = 0; t < 6000; t += 37) {
        const float alpha = CMapOutdoor::GetMarkedAreaAlpha(t);
        EXPECT_GE(alpha, 0.1f - 1e-6f);
        EXPECT_LE(alpha, 0.35f + 1e-6f);
        EXPECT_FLOAT_EQ(alpha, CMapOutdoor::GetMarkedAreaAlpha(t + 3000));
    }

    // Drawn: the marked terrain's patches in view, with the pulse counted from the first frame.
    CMapOutdoor& map = Load();
    LookNorth();
    // This guild area covers the pond and the houses in front of the eye.
    map.RegisterGuildArea(8000, 8000, 20000, 20000);
    map.VisibleMarkedArea();
    // The first frame after this call sets the pulse's start, so it draws at 0.35.
    SetClock(100000);
    const auto first = Draws([&] { map.RenderMarkedArea(); });
    ASSERT_FALSE(first.empty());
    // The alpha sits in the top byte: 0.35 × 255 = 89.25, which truncates to 89.
    EXPECT_EQ(first[0]->state->renderStates[D3DRS_TEXTUREFACTOR] >> 24, 89u);  // 0.35
    EXPECT_NE(first[0]->state->textures[1], nullptr) << "the marked-area texture";
    // Half a period later the alpha is 0.1: 0.1 × 255 = 25.5, which truncates to 0x19, over white
    // RGB.
    SetClock(101500);
    const auto half = Draws([&] { map.RenderMarkedArea(); });
    ASSERT_EQ(half.size(), first.size());
    EXPECT_EQ(half[0]->state->renderStates[D3DRS_TEXTUREFACTOR], 0x19FFFFFFu);  // 0.1 over white
}

TEST_F(MapOutdoorRenderTest, WaterTakesTextureMillisecondsOver70ModuloThirtyAndIsFlatBeyondTheFarDistance) {
    const auto waterTexture = [](uint32_t number) {
        char name[64];
        // Frame numbers start at 0 while the file names start at 01, hence number + 1.
        std::snprintf(name, sizeof name, "d:/dorn Work/special/water/%02u.dds", number + 1);
        CGraphicImage* image = CGraphicImage::Find(name);
        return image ? image->GetTexturePointer()->GetD3DTexture() : nullptr;
    };
    // Near the pond: every water draw textured and blended, the frame of the clock.
    for (uint32_t t : {0u, 69u, 70u, 2099u, 2100u, 2171u}) {
        SCOPED_TRACE(t);
        CMapOutdoor& map = Load();
        LookNorth();
        // Render runs before the clock is set, so the water is prepared and the later RenderWater
        // call only picks up the frame from the clock.
        map.Render();
        SetClock(t);
        const auto draws = Draws([&] { map.RenderWater(); });
        ASSERT_FALSE(draws.empty());
        for (const RecordedCall* draw : draws) {
            EXPECT_EQ(draw->state->textures[0], waterTexture((t / 70) % 30));
            EXPECT_EQ(draw->state->renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
        }
    }
    // From the far corner of the map the pond lies beyond 19200 units: untextured, unblended.
    CMapOutdoor& map = Load(40000.0f, 40000.0f);
    // The far plane is widened to 60000, so the distant pond still lies in the frustum.
    CScreen::SetPerspective(40.0f, 4.0f / 3.0f, 100.0f, 60000.0f);
    CScreen::SetEyeCamera(40000.0f, -40000.0f, 6000.0f, 12800.0f, -12800.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    map.Render();
    const auto draws = Draws([&] { map.RenderWater(); });
    ASSERT_FALSE(draws.empty());
    for (const RecordedCall* draw : draws) {
        EXPECT_EQ(draw->state->textures[0], nullptr);
        EXPECT_EQ(draw->state->renderStates[D3DRS_ALPHABLENDENABLE], DWORD(FALSE));
    }
}

TEST_F(MapOutdoorRenderTest, TheWaterWaveStaysWithinFifteenUnitsBelowAndRepeatsWithTheSeed) {
    const auto waves = [this](uint32_t seed) {
        // Seeding before the load makes the wave sequence repeatable.
        SetRandomSeed(seed);
        CMapOutdoor& map = Load();
        LookNorth();
        map.Render();
        std::vector<float> values;
        // The wave is sampled every 50 ms over 20 seconds, 401 samples in all.
        for (uint32_t t = 0; t <= 20000; t += 50) {
            SetClock(t);
            const auto draws = Draws([&] { map.RenderWater(); });
            if (draws.empty()) {
                ADD_FAILURE() << "no water at " << t;
                break;
            }
            // The wave lifts the water through the world transform and is taken off afterwards.
            EXPECT_FLOAT_EQ(draws[0]->state->GetTransform(D3DTS_WORLD)._43, map.GetWaterWave());
            EXPECT_FLOAT_EQ(map.GetSectorMatrix()._43, 0.0f);
            values.push_back(map.GetWaterWave());
        }
        return values;
    };
    const std::vector<float> first = waves(1234);
    ASSERT_FALSE(first.empty());
    // The wave starts level.
    EXPECT_FLOAT_EQ(first[0], 0.0f);
    EXPECT_GE(*std::min_element(first.begin(), first.end()), -15.0f);
    EXPECT_LE(*std::max_element(first.begin(), first.end()), 0.0f);
    EXPECT_LT(*std::min_element(first.begin(), first.end()), -0.5f) << "the water moves";
    // The same seed must give exactly the same sequence.
    EXPECT_EQ(waves(1234), first);
}

TEST_F(MapOutdoorRenderTest, HousesInTheWayAreLeftToThePCBlockerPassWhichDrawsThemThroughTheScreenMask) {
    CMapOutdoor& map = Load();
    LookNorth();
    // The player stands beyond the first two houses seen from the eye.
    m_culling->Update();
    // The player stands at map y 16000, behind the houses at 10000 and 14000 as seen from an eye
    // at 8000.
    map.UpdateShadowReceiversAndPCBlockers(D3DXVECTOR3(kEyeX, -16000.0f, 0.0f));
    ASSERT_FALSE(map.GetPCBlockers().empty());
    std::set<int> blocking;
    // Blockers are matched to houses by their world y, the negation of the house's map y.
    for (const auto& [i, y] : {std::pair{0, kHouseMapY[0]}, std::pair{1, kHouseMapY[1]}, std::pair{2, kHouseMapY[2]}})
        for (const CGraphicObjectInstance* blocker : map.GetPCBlockers())
            if (std::fabs(blocker->GetPosition().y + y) < 1.0f) blocking.insert(i);
    ASSERT_FALSE(blocking.empty());

    std::set<int> drawn;
    for (const RecordedCall* draw : Draws([&] { map.Render(); }))
        if (HouseOf(*draw) >= 0) drawn.insert(HouseOf(*draw));
    for (int house : blocking) EXPECT_EQ(drawn.count(house), 0u) << "blocker " << house << " waits for its pass";
    // Every house is drawn either in the main pass or in the blocker pass, never both and never
    // neither.
    EXPECT_EQ(drawn.size() + blocking.size(), 3u);

    IDirect3DTexture8* mask =
        CGraphicImage::Find(CMapOutdoor::kPCBlockerTextureName)->GetTexturePointer()->GetD3DTexture();
    std::set<int> seeThrough;
    for (const RecordedCall* draw : Draws([&] { map.RenderPCBlocker(); })) {
        seeThrough.insert(HouseOf(*draw));
        EXPECT_EQ(draw->state->textures[1], mask);
        EXPECT_EQ(draw->state->renderStates[D3DRS_ALPHABLENDENABLE], DWORD(TRUE));
        // Texture coordinates come from camera-space position, so the mask is projected from the
        // camera rather than taken from the mesh.
        EXPECT_EQ(draw->state->stageStates[1][D3DTSS_TEXCOORDINDEX], DWORD(D3DTSS_TCI_CAMERASPACEPOSITION));
    }
    EXPECT_EQ(seeThrough, blocking);
    // Blockers stay shown; they are only drawn in their own pass.
    for (const CGraphicObjectInstance* blocker : map.GetPCBlockers()) EXPECT_TRUE(blocker->IsShow());
}

TEST_F(MapOutdoorRenderTest, TheSidePassesLeaveTheStatesTheyChangeAsTheyFoundThem) {
    CMapOutdoor& map = Load();
    LookNorth();
    // Inside a scene, so that the device holds what the state manager holds.
    Draws([&] { map.Render(); });
    m_culling->Update();
    map.UpdateShadowReceiversAndPCBlockers(D3DXVECTOR3(kEyeX, -16000.0f, 0.0f));
    map.RegisterGuildArea(8000, 8000, 20000, 20000);
    map.VisibleMarkedArea();
    // The blockers set their own world transform and vertex format, as every object does.
    const struct {
        const char* name;
        std::function<void()> pass;
        // When this flag is false, the pass's world transform and vertex shader are left out of
        // the comparison.
        bool ownsTransforms;
    } passes[] = {{"guild overlay", [&] { map.RenderMarkedArea(); }, true},
                  {"water", [&] { map.RenderWater(); }, true},
                  {"PC blockers", [&] { map.RenderPCBlocker(); }, false}};
    for (const auto& [name, pass, ownsTransforms] : passes) {
        SCOPED_TRACE(name);
        const DeviceState before = Device().State();
        ASSERT_FALSE(Draws(pass).empty());
        const DeviceState& after = Device().State();
        // Every render state must come back to its earlier value.
        for (DWORD state = 0; state < D3DRS_COUNT; ++state)
            EXPECT_EQ(after.renderStates[state], before.renderStates[state]) << "render state " << state;
        for (DWORD stage = 0; stage < 2; ++stage)
            for (DWORD state = 0; state < D3DTSS_COUNT; ++state)
                EXPECT_EQ(after.stageStates[stage][state], before.stageStates[stage][state])
                    << "stage " << stage << " state " << state;
        // Both texture transforms are always compared; the world transform is compared only for
        // passes that own their transforms.
        for (DWORD transform : {DWORD(D3DTS_WORLD), DWORD(D3DTS_TEXTURE0), DWORD(D3DTS_TEXTURE1)}) {
            if (transform == D3DTS_WORLD && !ownsTransforms) continue;
            const D3DMATRIX a = after.GetTransform(transform), b = before.GetTransform(transform);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "transform " << transform;
        }
        if (ownsTransforms) {
            EXPECT_EQ(after.vertexShader, before.vertexShader);
        }
        // Each pass must leave texture stage 1 unbound.
        EXPECT_EQ(after.textures[1], nullptr);
    }
}

}  // namespace
