/*
 * Tests the decorations CMapOutdoor draws on a map loaded with the player in sector (1, 1):
 * guild-area marks written to per-sector textures, special effects kept by id, the special tree
 * with its effect, and the portal flag. SetUp builds the culling, camera, light and effect
 * managers that effects and trees use. TearDown drops the map manager first, then the effect
 * manager and the pools, then runs MapFixture's teardown. Mark checks marks by reading back the
 * alpha of one texel in a sector's mark texture.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/base/Timer.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectManager.h"
#include "engine/effect/LightInstance.h"
#include "engine/effect/tests/EffectFiles.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/LightManager.h"
#include "world/map/Area.h"
#include "world/map/SpeedTreeWrapper.h"
#include "world/map/Terrain.h"
#include "world/map/tests/MapFixture.h"
#include "world/map/tests/TreeFiles.h"

namespace {

using maptest::MapFixture;
using maptest::SMapText;

// The effect script and the tree model are written under these paths by LoadMap, below.
constexpr const char* kEffect = "effect/glow.mse";
constexpr const char* kTree = "tree/fir.spt";

class MapOutdoorDecorationsTest : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        if (HasFatalFailure()) return;
        m_culling = std::make_unique<CCullingManager>();
        m_cameras = std::make_unique<CCameraManager>();
        m_lights = std::make_unique<CLightManager>();
        m_lights->Initialize();
        m_timer.SetRealTimeMode(false);
        m_effects = std::make_unique<CEffectManager>();
    }
    void TearDown() override {
        // The map goes first, so its effects and trees are released while the effect manager and
        // pools still exist.
        m_manager.reset();
        if (m_effects) m_effects->Destroy();
        m_effects.reset();
        CEffectInstance::DestroySystem();
        CLightInstance::DestroySystem();
        CEffectData::DestroySystem();
        m_lights->Destroy();
        m_lights.reset();
        m_cameras.reset();
        m_culling.reset();
        CBaseCollisionInstance::DestroySystem();
        MapFixture::TearDown();
    }

    // A width x height map loaded with the player in sector (1, 1).
    CMapOutdoor& LoadMap(int width, int height) {
        maptool::CMapFiles files =
            MapFiles("map_test", width, height, SMapText().Size(std::to_string(width) + " " + std::to_string(height)));
        const std::string effect = effecttest::EffectScript(effecttest::LightGroup(100.0f));
        files.Add(kEffect, std::vector<uint8_t>(effect.begin(), effect.end()));
        files.Add(kTree, maptest::TreeBytes());
        CMapManager& manager = Manager(files);
        // The point 25700 lies in sector (1, 1), so the window covers sectors 0..2 in both axes,
        // where the map has them.
        EXPECT_TRUE(manager.LoadMap("map_test", 25600.0f + 100.0f, 25600.0f + 100.0f, 0.0f));
        return *manager.GetMapOutdoor();
    }

    // The mark of 100-unit cell (cx, cy) of sector (sx, sy): 255, 0, or -1 without a mark.
    int Mark(CMapOutdoor& map, int sx, int sy, int cx, int cy) {
        uint8_t slot = 0;
        CTerrain* terrain = nullptr;
        // -2 means the sector is outside the window or its slot is empty.
        if (!map.GetWindowSlot(sx, sy, &slot) || !map.GetTerrainPointer(slot, &terrain)) return -2;
        IDirect3DTexture8* texture = terrain->GetMarkedAreaTexture();
        if (!texture) return -1;
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return -3;
        // Steps to row cy through the pitch, then to the cy-th... rather, to the cx-th 32-bit
        // texel of that row; the top byte is the alpha.
        const uint32_t pixel = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                 static_cast<ptrdiff_t>(cy) * locked.Pitch)[cx];
        texture->UnlockRect(0);
        return static_cast<int>(pixel >> 24);
    }

    std::unique_ptr<CCullingManager> m_culling;
    std::unique_ptr<CCameraManager> m_cameras;
    std::unique_ptr<CLightManager> m_lights;
    CTimer m_timer;
    std::unique_ptr<CEffectManager> m_effects;
};

// The first two rectangles cover cells 10..14 by 10..11 and 13..18 by 11, so row 11 is marked from
// 10 to 18 and row 10 from 10 to 14. The third runs along cell row 50 from cell 254 of sector 1 to
// cell 5 of sector 3. Sectors without any mark, such as (0, 1) and (1, 2), have no texture and
// give -1.
TEST_F(MapOutdoorDecorationsTest, GuildAreasMarkTheUnionOfTheirCellsInTheWindow) {
    CMapOutdoor& map = LoadMap(4, 4);
    // Sector (1, 1) starts at 25600: cell 0 of it is 256 globally.
    map.RegisterGuildArea(25600 + 1000, 25600 + 1000, 25600 + 1499, 25600 + 1199);  // cells 10..14 x 10..11
    map.RegisterGuildArea(25600 + 1300, 25600 + 1100, 25600 + 1899, 25600 + 1150);  // 13..18 x 11
    // Across the border between sectors (1, 1) and (2, 1), and on into sector (3, 1) outside the
    // window.
    map.RegisterGuildArea(51200 - 200, 25600 + 5000, 76800 + 500, 25600 + 5000);
    map.VisibleMarkedArea();

    struct Probe {
        int sx, sy, cx, cy;
        int mark;
    } probes[] = {
        {1, 1, 10, 10, 255}, {1, 1, 14, 11, 255},  {1, 1, 18, 11, 255},  {1, 1, 15, 10, 0},  {1, 1, 9, 10, 0},
        {1, 1, 19, 11, 0},   {1, 1, 254, 50, 255}, {1, 1, 255, 50, 255}, {2, 1, 0, 50, 255}, {2, 1, 255, 50, 255},
        {2, 1, 0, 49, 0},    {0, 1, 0, 50, -1},    {1, 2, 0, 0, -1},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Mark(map, p.sx, p.sy, p.cx, p.cy), p.mark) << p.sx << "," << p.sy << " " << p.cx << "," << p.cy;

    // Clearing the list keeps the textures until they are disabled.
    map.ClearGuildArea();
    EXPECT_EQ(Mark(map, 1, 1, 10, 10), 255);
    // Disabling releases the textures, so the probe finds none.
    map.DisableMarkedArea();
    EXPECT_EQ(Mark(map, 1, 1, 10, 10), -1);
}

TEST_F(MapOutdoorDecorationsTest, HugeNegativeAndInvertedRectanglesStayInTheWindowAndAreQuick) {
    CMapOutdoor& map = LoadMap(4, 4);
    // With x1 above x2, no cell is marked and sector (1, 1) gets no texture.
    map.RegisterGuildArea(200, 25600, 100, 25700);  // inverted x
    map.VisibleMarkedArea();
    EXPECT_EQ(Mark(map, 1, 1, 0, 0), -1) << "an inverted rectangle marks nothing";

    map.ClearGuildArea();
    // Cells -5..2 are clipped to 0..2 of sector (0, 0); cell 3 and row 0 stay unmarked.
    map.RegisterGuildArea(-500, 100, 299, 199);  // cells -5..2 x 1: the negative part is cut
    map.VisibleMarkedArea();
    EXPECT_EQ(Mark(map, 0, 0, 0, 1), 255);
    EXPECT_EQ(Mark(map, 0, 0, 2, 1), 255);
    EXPECT_EQ(Mark(map, 0, 0, 3, 1), 0);
    EXPECT_EQ(Mark(map, 0, 0, 255, 0), 0);

    map.ClearGuildArea();
    // Rectangles spanning the whole integer range are clipped to the window's cells, so marking
    // stays bounded in time. All nine window sectors end up marked from corner to corner.
    map.RegisterGuildArea(-2000000000, 0, 2000000000, 2000000000);
    map.RegisterGuildArea(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    const auto start = std::chrono::steady_clock::now();
    map.VisibleMarkedArea();
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_LT(spent, std::chrono::seconds(2)) << "the window's cells, not billions";
    for (int sy = 0; sy <= 2; ++sy)
        for (int sx = 0; sx <= 2; ++sx) {
            EXPECT_EQ(Mark(map, sx, sy, 0, 0), 255);
            EXPECT_EQ(Mark(map, sx, sy, 255, 255), 255);
        }
}

// Creating an effect under a live id moves that instance instead of making a new one; the position
// ends up in the translation row _41.._43 of its matrix. After a delete, the same id gets a new
// instance, and Initialize destroys every registered effect.
TEST_F(MapOutdoorDecorationsTest, SpecialEffectsAreCreatedMovedDeletedAndCreatedAgain) {
    CMapOutdoor& map = LoadMap(2, 2);
    map.CreateSpecialEffect(7, 100.0f, -200.0f, 300.0f, kEffect);
    uint32_t first = 0;
    ASSERT_TRUE(map.GetSpecialEffect(7, &first));
    ASSERT_NE(m_effects->GetEffectInstance(first), nullptr);
    const uint32_t count = m_effects->GetInstanceCount();

    map.CreateSpecialEffect(7, 500.0f, -600.0f, 700.0f, kEffect);
    uint32_t moved = 0;
    ASSERT_TRUE(map.GetSpecialEffect(7, &moved));
    EXPECT_EQ(moved, first) << "a live id moves";
    EXPECT_EQ(m_effects->GetInstanceCount(), count);
    const D3DXMATRIX& matrix = m_effects->GetEffectInstance(first)->GetGlobalMatrix();
    EXPECT_EQ(D3DXVECTOR3(matrix._41, matrix._42, matrix._43), D3DXVECTOR3(500.0f, -600.0f, 700.0f));

    map.DeleteSpecialEffect(7);
    EXPECT_EQ(m_effects->GetEffectInstance(first), nullptr);
    map.CreateSpecialEffect(7, 1.0f, 2.0f, 3.0f, kEffect);
    uint32_t fresh = 0;
    ASSERT_TRUE(map.GetSpecialEffect(7, &fresh));
    EXPECT_NE(fresh, first);
    EXPECT_NE(m_effects->GetEffectInstance(fresh), nullptr);

    // The map's start values destroy every registered effect.
    map.Initialize();
    EXPECT_EQ(m_effects->GetEffectInstance(fresh), nullptr);
    // Once the id is gone, the lookup returns false, and a null out-pointer is accepted.
    EXPECT_FALSE(map.GetSpecialEffect(7, nullptr));
}

// Setting the tree again moves it and replaces its effect instance; after a delete, the effect id
// reads -1.
TEST_F(MapOutdoorDecorationsTest, TheSpecialTreeIsReplacedWithItsEffect) {
    CMapOutdoor& map = LoadMap(2, 2);
    map.SetXMasTree(1000.0f, -1000.0f, 50.0f, kTree, kEffect);
    ASSERT_NE(map.GetXMasTree(), nullptr);
    const int64_t firstEffect = map.GetXMasTreeEffect();
    ASSERT_NE(firstEffect, -1);
    EXPECT_NE(m_effects->GetEffectInstance(static_cast<uint32_t>(firstEffect)), nullptr);

    map.SetXMasTree(2000.0f, -2000.0f, 60.0f, kTree, kEffect);
    ASSERT_NE(map.GetXMasTree(), nullptr);
    EXPECT_EQ(map.GetXMasTree()->GetPosition(), D3DXVECTOR3(2000.0f, -2000.0f, 60.0f));
    EXPECT_EQ(m_effects->GetEffectInstance(static_cast<uint32_t>(firstEffect)), nullptr);
    EXPECT_NE(map.GetXMasTreeEffect(), firstEffect);

    map.DeleteXMasTree();
    EXPECT_EQ(map.GetXMasTree(), nullptr);
    EXPECT_EQ(map.GetXMasTreeEffect(), -1);
}

// Enabling portals sets the flag on the area of every occupied window slot; Destroy clears the
// map's own flag.
TEST_F(MapOutdoorDecorationsTest, ThePortalFlagReachesTheWindowsAreas) {
    CMapOutdoor& map = LoadMap(2, 2);
    map.EnablePortal(true);
    for (uint8_t slot = 0; slot < CMapOutdoor::kWindowSlotCount; ++slot) {
        CArea* area = nullptr;
        if (map.GetAreaPointer(slot, &area)) {
            EXPECT_TRUE(area->IsPortalEnabled()) << int(slot);
        }
    }
    map.Destroy();
    EXPECT_FALSE(map.IsPortalEnabled());
}

}  // namespace
