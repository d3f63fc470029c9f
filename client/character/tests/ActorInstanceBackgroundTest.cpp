/*
 * Tests CActorInstanceBackground against a small loaded map. While a background exists, its map
 * manager is reachable statically; after it is destroyed the pointer is null. ActorWorld::IsBlock
 * follows the map's block attribute only once a map is ready. Each test creates the map manager,
 * then the background, then loads the map through LoadMap.
 */
#include <gtest/gtest.h>

#include <memory>

#include "client/character/ActorInstanceBackground.h"
#include "client/character/InstanceBase.h"
#include "world/actor/ActorWorld.h"
#include "world/map/tests/MapFixture.h"

namespace {

// One sector of plane ground with a blocked cell and two water cells 600 units behind its
// middle (attribute cells are 100 units).
class ActorInstanceBackgroundTest : public maptest::MapFixture {
protected:
    void LoadMap() {
        maptool::CMapFiles files;
        const maptest::SMapText text = maptest::SMapText().Size("1 1");
        maptest::AddMapProperty(files, "map_c", text);
        maptest::AddSetting(files, "map_c", text);
        maptool::SSectorData sector = maptest::PlaneSector();
        // With 100-unit cells, cell (50, 60) covers x 5000 to 5099 and y 6000 to 6099, the points
        // checked in the first test.
        sector.Attribute(50, 60) = 1;
        // The water cells span x 12700 to 12899 and y 12100 to 12299, south of the centre (12800,
        // 12800) where the map is loaded.
        for (int x : {127, 128})
            for (int y : {121, 122}) sector.Attribute(x, y) = 2;
        maptest::AddSector(files, "map_c", 0, 0, sector);
        maptool::AddTextureSet(files, "textureset/test.txt", maptest::Textures(2));
        ASSERT_TRUE(Manager(files).LoadMap("map_c", 12800.0f, 12800.0f, 0.0f));
        ASSERT_TRUE(m_manager->IsMapReady());
    }
};

TEST_F(ActorInstanceBackgroundTest, BlockIsTheMapsBlockFlagOnceAMapIsReady) {
    m_manager = std::make_unique<CMapManager>();
    CActorInstanceBackground background(*m_manager);
    EXPECT_EQ(CActorInstanceBackground::GetMapManager(), m_manager.get());
    // No map has been loaded yet, so even the blocked cell reports false.
    EXPECT_FALSE(ActorWorld::IsBlock(5050, 6050));  // no map yet
    LoadMap();
    EXPECT_TRUE(ActorWorld::IsBlock(5050, 6050));
    EXPECT_TRUE(ActorWorld::IsBlock(5000, 6099));
    EXPECT_FALSE(ActorWorld::IsBlock(5100, 6050));
    // (12750, 12150) falls in water cell (127, 121), which is attribute 2 and not a block.
    EXPECT_FALSE(ActorWorld::IsBlock(12750, 12150));  // water does not block
}

TEST_F(ActorInstanceBackgroundTest, NoBackgroundNoMap) {
    m_manager = std::make_unique<CMapManager>();
    { CActorInstanceBackground background(*m_manager); }
    EXPECT_EQ(CActorInstanceBackground::GetMapManager(), nullptr);
    EXPECT_FALSE(ActorWorld::IsBlock(5050, 6050));
}

TEST_F(ActorInstanceBackgroundTest, FishingTurnsToTheWaterBehind) {
    m_manager = std::make_unique<CMapManager>();
    CActorInstanceBackground background(*m_manager);
    LoadMap();
    CInstanceBase instance;
    instance.SetPixelPosition(D3DXVECTOR3(12800.0f, 12800.0f, 0.0f));
    instance.SetRotation(0.0f);
    int32_t rotation = -1;
    ASSERT_TRUE(instance.GetFishingRot(&rotation));
    // Facing 0 with the water behind, the fishing direction comes out as 180.
    EXPECT_EQ(rotation, 180);

    instance.SetPixelPosition(D3DXVECTOR3(3000.0f, 3000.0f, 0.0f));  // no water within reach
    EXPECT_FALSE(instance.GetFishingRot(&rotation));
}

}  // namespace
