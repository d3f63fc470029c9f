/*
 * Checks how the outdoor map sorts placed objects into blockers, which stand between the current
 * camera and the player, and shadow receivers, which take the player's shadow. Objects are placed
 * through MapQueryFixture with collision spheres, and Integrate hands them to the loaded map.
 * UpdateShadowReceiversAndPCBlockers then rebuilds both lists from the player's position and the
 * current camera, and GetPCBlockers and GetShadowReceivers read the result. SetUp creates the
 * camera manager after the base fixture and points its camera at the player; without a camera the
 * update leaves both lists empty.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/graphics/Camera.h"
#include "world/map/tests/MapQueryFixture.h"

namespace {

using maptest::CPlacedObject;
using maptest::kEffectInstanceType;
using maptest::kModelInstanceType;
using maptest::kTreeType;
using maptest::MapQueryFixture;

// The player and the camera behind it, looking along +y and down.
const D3DXVECTOR3 kPlayer(5000.0f, -5000.0f, 100.0f);
// The eye is 600 units south of the player (y -5600 against -5000) and 300 above it, so objects
// with y between -5600 and -5000 lie in the camera's way.
const D3DXVECTOR3 kEye(5000.0f, -5600.0f, 400.0f);

// Compares addresses, so it finds the placed object itself and not an equal copy.
bool Has(const std::vector<CGraphicObjectInstance*>& list, const CGraphicObjectInstance& object) {
    return std::find(list.begin(), list.end(), &object) != list.end();
}

class MapOutdoorShadowReceiversTest : public MapQueryFixture {
protected:
    void SetUp() override {
        MapQueryFixture::SetUp();
        m_cameras = std::make_unique<CCameraManager>();
        m_cameras->GetCurrentCamera()->SetViewParams(kEye, kPlayer, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    }
    void TearDown() override {
        MapQueryFixture::TearDown();
        m_cameras.reset();
    }
    // Places an object and gives it a collision sphere of the same radius as its placement.
    CPlacedObject& Solid(uint32_t type, const D3DXVECTOR3& position, float radius) {
        CPlacedObject& object = Place(type, position, radius);
        object.SetCollisionSphere(radius);
        return object;
    }

    std::unique_ptr<CCameraManager> m_cameras;
};

TEST_F(MapOutdoorShadowReceiversTest, BlockersStandBetweenCameraAndPlayerAndReceiversTakeTheShadow) {
    CMapOutdoor& map = LoadMap(5000.0f, 5000.0f);
    // The tree and the near wall stand at y -5300, 300 units from the player; the far wall at
    // -5500, 500 from it; beyond at -4700, past the player and so behind it as seen from the
    // camera.
    CPlacedObject& tree = Solid(kTreeType, {5000.0f, -5300.0f, 200.0f}, 60.0f);
    CPlacedObject& nearWall = Solid(kModelInstanceType, {5020.0f, -5300.0f, 200.0f}, 60.0f);
    CPlacedObject& farWall = Solid(kModelInstanceType, {5000.0f, -5500.0f, 300.0f}, 60.0f);
    CPlacedObject& beyond = Solid(kModelInstanceType, {5000.0f, -4700.0f, 200.0f}, 60.0f);
    // A deck under the player that also stands in the camera's way: a receiver, never a blocker.
    CPlacedObject& deck = PlaceDeck(5000.0f, -5100.0f, 90.0f);
    deck.SetCollisionSphere(100.0f);
    // Touched by the shadow's swept sphere: a model receives, an effect does not.
    CPlacedObject& step = Solid(kModelInstanceType, {5030.0f, -4990.0f, 60.0f}, 30.0f);
    CPlacedObject& glow = Solid(kEffectInstanceType, {5030.0f, -4990.0f, 60.0f}, 30.0f);
    Integrate();

    map.UpdateShadowReceiversAndPCBlockers(kPlayer);
    const auto& blockers = map.GetPCBlockers();
    const auto& receivers = map.GetShadowReceivers();
    EXPECT_TRUE(Has(receivers, deck));
    EXPECT_FALSE(Has(blockers, deck));
    EXPECT_TRUE(Has(receivers, step));
    EXPECT_FALSE(Has(receivers, glow));
    EXPECT_FALSE(Has(blockers, beyond)) << "beyond the player is not in the way";
    // Exactly the far wall, the near wall and the tree: the deck and beyond are left out.
    ASSERT_EQ(blockers.size(), 3u);
    // The far wall is 500 units from the player, the other two 300, so it comes first.
    EXPECT_EQ(blockers[0], &farWall) << "farthest from the player first";
    EXPECT_TRUE(Has(blockers, nearWall));
    EXPECT_TRUE(Has(blockers, tree));

    // A tree blocks only while the transparent-tree flag is set.
    map.SetTransparentTree(false);
    map.UpdateShadowReceiversAndPCBlockers(kPlayer);
    EXPECT_FALSE(Has(map.GetPCBlockers(), tree));
    EXPECT_TRUE(Has(map.GetPCBlockers(), nearWall));
}

// The lists are first shown to be filled, so their emptiness after the camera manager is gone
// comes from the missing camera and not from an empty map.
TEST_F(MapOutdoorShadowReceiversTest, WithoutACameraBothListsStayEmpty) {
    CMapOutdoor& map = LoadMap(5000.0f, 5000.0f);
    Solid(kModelInstanceType, {5020.0f, -5300.0f, 200.0f}, 60.0f);
    PlaceDeck(5000.0f, -5000.0f, 90.0f);
    Integrate();
    map.UpdateShadowReceiversAndPCBlockers(kPlayer);
    ASSERT_FALSE(map.GetPCBlockers().empty());
    ASSERT_FALSE(map.GetShadowReceivers().empty());

    m_cameras.reset();
    map.UpdateShadowReceiversAndPCBlockers(kPlayer);
    EXPECT_TRUE(map.GetPCBlockers().empty());
    EXPECT_TRUE(map.GetShadowReceivers().empty());
}

}  // namespace
