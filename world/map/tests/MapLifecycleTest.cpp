// The sample map with its trees and building loaded, destroyed and followed by another map: every
// object leaves the culling tree with its area, so nothing the pools freed is reached again.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Timer.h"
#include "engine/graphics/AttributeData.h"
#include "engine/graphics/CullingManager.h"
#include "engine/model/GraphicThing.h"
#include "tools/map/SampleMap.h"
#include "world/actor/ActorWorld.h"
#include "world/map/Area.h"
#include "world/map/tests/MapFixture.h"

namespace {

class MapLifecycleTest : public maptest::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        m_resources->RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        m_resources->RegisterResourceFactory("mdatr", [](const char* name) { return new CAttributeData(name); });
        m_culling = std::make_unique<CCullingManager>();
    }
    void TearDown() override {
        m_manager.reset();
        m_culling.reset();
        MapFixture::TearDown();
    }

    // Two sample maps and the property pack; the manager with its properties and a map object.
    CMapManager& SampleManager() {
        maptool::CMapFiles files;
        maptool::AddSampleMap(files);
        maptool::SSampleMapOptions other;
        other.name = "map_other";
        other.width = 1;
        other.height = 1;
        maptool::AddSampleMap(files, other);
        maptool::AddSampleProperties(files);
        CMapManager& manager = Manager(files);
        const std::vector<uint8_t> pack = maptool::MakeSamplePropertyPack();
        m_packs->SetLooseFile("pack/property.velmarix",
                              std::string_view(reinterpret_cast<const char*>(pack.data()), pack.size()));
        EXPECT_TRUE(manager.GetPropertyManager().Initialize("pack/property"));
        return manager;
    }

    // The objects the culling tree holds within the radius of the point.
    size_t ObjectsNear(const D3DXVECTOR3& centre, float radius) {
        m_culling->Update();
        m_culling->ClearResultList();
        m_culling->GetSpherePackFactory().RangeTest(centre, radius, m_culling.get());
        return m_culling->GetResultList().size();
    }

    size_t BuildingCount() const {
        size_t count = 0;
        for (CArea* area : m_manager->GetMapOutdoor()->GetAreaList()) count += area->GetBuildings().size();
        return count;
    }

    // Animated models read the game clock.
    CTimer m_timer;
    std::unique_ptr<CCullingManager> m_culling;
};

TEST_F(MapLifecycleTest, LoadDestroyAndLoadAnotherLeaveNothingBehind) {
    CMapManager& manager = SampleManager();
    ASSERT_TRUE(manager.LoadMap("map_sample", 30000.0f, 10000.0f, 0.0f));
    ASSERT_EQ(TerrainCount(), 4);
    EXPECT_EQ(BuildingCount(), 1u);
    const D3DXVECTOR3 middle(25600.0f, -25600.0f, 0.0f);
    const size_t loaded = ObjectsNear(middle, 40000.0f);
    EXPECT_GE(loaded, 1u + 4 * maptool::kTreesPerSector);

    manager.Destroy();
    EXPECT_EQ(ObjectsNear(middle, 40000.0f), 0u);
    EXPECT_EQ(CArea::GetAreaPoolObjectCount(), 0u);
    EXPECT_EQ(CArea::GetAttributeInstancePoolObjectCount(), 0u);
    CArea::FreeInstancePools();

    manager.CreateMap();
    ASSERT_TRUE(manager.LoadMap("map_other", 100.0f, 100.0f, 0.0f));
    EXPECT_EQ(TerrainCount(), 1);
    // One sector: its trees, and the building (the last sector of the first row).
    EXPECT_EQ(ObjectsNear(middle, 40000.0f), maptool::kTreesPerSector + 1u);
    EXPECT_GT(manager.GetTerrainHeight(12800.0f, 12800.0f), 0.0f);

    // Loading over a loaded map frees the old sectors the same way.
    ASSERT_TRUE(manager.LoadMap("map_sample", 30000.0f, 10000.0f, 0.0f));
    EXPECT_EQ(ObjectsNear(middle, 40000.0f), loaded);
    ASSERT_TRUE(manager.LoadMap("map_sample", 30000.0f, 10000.0f, 0.0f));
    EXPECT_EQ(ObjectsNear(middle, 40000.0f), loaded);
    EXPECT_EQ(BuildingCount(), 1u);
}

TEST_F(MapLifecycleTest, TheSampleMapAnswersItsPondAndBlockedSquare) {
    CMapManager& manager = SampleManager();
    ASSERT_TRUE(manager.LoadMap("map_sample", 100.0f, 100.0f, 0.0f));
    // The pond round cell (64, 64) of sector (0, 0); the blocked square in sector (1, 1).
    int32_t water = 0;
    ASSERT_TRUE(manager.GetWaterHeight(64 * 200 + 100, 64 * 200 + 100, &water));
    EXPECT_EQ(water, maptool::kWaterRawHeight / 2);
    EXPECT_TRUE(manager.isAttrOn(25600 + 128 * 100, 25600 + 128 * 100, maptool::kBlockedFlag));
    EXPECT_TRUE(ActorWorld::IsPhysicalCollision(D3DXVECTOR3(25600.0f + 12850.0f, -(25600.0f + 12850.0f), 0.0f)));
    EXPECT_FALSE(manager.isAttrOn(25600 + 119 * 100, 25600 + 128 * 100, maptool::kBlockedFlag));
    // The sample's environment file lies in the map folder.
    EXPECT_EQ(manager.GetMapOutdoor()->GetEnvironmentFilePath(), "map_sample/sample.msenv");
    ASSERT_NE(manager.GetCurrentEnvironmentData(), nullptr);
    EXPECT_EQ(manager.GetCurrentEnvironmentData()->fogNearDistance, 12800.0f);
}

}  // namespace
