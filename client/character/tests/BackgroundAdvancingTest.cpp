#include <gtest/gtest.h>

#include <memory>

#include "client/character/PythonBackground.h"
#include "client/character/tests/InstanceTestSupport.h"
#include "engine/graphics/CullingManager.h"
#include "world/map/MapOutdoor.h"
#include "world/map/tests/PlacedObject.h"

namespace {

using namespace instancetest;

// A character walking along +x into a cylinder standing in the scene, checked by the background
// each frame as the character manager checks a pushed character.
class BackgroundAdvancingTest : public InstanceTest {
protected:
    BackgroundAdvancingTest() {
        m_background.CreateMap();
        m_background.GetMapOutdoor()->SetReady(true);
        m_bodySpheres.collisionType = 1;
        m_bodySpheres.spheres = {{D3DXVECTOR3(0.0f, 0.0f, 50.0f), 40.0f}};
        m_body.attachingDataType = NRaceData::ATTACHING_DATA_TYPE_COLLISION_DATA;
        m_body.collisionData = &m_bodySpheres;
        SCollisionShapeData cylinder;
        cylinder.type = SCollisionShapeData::TYPE_CYLINDER;
        cylinder.dimensions = D3DXVECTOR3(50.0f, 200.0f, 0.0f);
        m_cylinder = {cylinder};
    }

    // Walks for at most the frames; whether the background blocked it at some frame, and
    // whether it adjusted at all.
    struct SWalk {
        bool blocked = false;
        bool adjusted = false;
        int walkedOn = 0;  // frames adjusted and not blocked
    };
    SWalk Walk(CInstanceBase& walker, int frames) {
        SWalk walk;
        CActorInstance& actor = walker.GetGraphicThingInstanceRef();
        for (int i = 0; i < frames && !walk.blocked; ++i) {
            Tick();
            walker.StateProcess();
            actor.UpdateRotation();
            actor.AccumulateMotionMovement();
            actor.UpdateAdvancingPointInstance();
            const D3DXVECTOR3 before = actor.GetMovementVectorRef();
            walk.blocked = m_background.CheckAdvancing(walker);
            const D3DXVECTOR3 after = actor.GetMovementVectorRef();
            walk.adjusted |= before != after;
            walk.walkedOn += before != after && !walk.blocked;
            actor.UpdateMotion(false);
            walker.MovementProcess();
            actor.Transform();
        }
        return walk;
    }

    CCullingManager m_culling;
    CPythonBackground m_background;
    // A body sphere of radius 40 at height 50; a cylinder of radius 50 and height 200.
    NRaceData::SCollisionData m_bodySpheres;
    NRaceData::SAttachingData m_body;
    TCollisionShapeDataVector m_cylinder;
};

TEST_F(BackgroundAdvancingTest, AnOverlappingCharacterIsPushedAsideAndBlockedWhileStillTouching) {
    struct Case {
        float sideways;    // of the cylinder's axis from the walker's line (world y)
        bool slides;       // frames pushed aside that walk on
        bool blocked;      // a frame ends still touching
        float minX, maxX;  // where the walk ends
    } cases[] = {
        {0.0f, false, true, 150.0f, 250.0f},  // head on: blocked at once
        {30.0f, true, true, 250.0f, 320.0f},  // off the axis: slides round it until it is stuck
        {95.0f, false, false, 400.0f, 1e9f},  // out of the way: never touched, walks past
    };
    uint32_t vid = 10;
    for (const Case& c : cases) {
        maptest::CPlacedObject object(maptest::kModelInstanceType, D3DXVECTOR3(300.0f, c.sideways, 0.0f), 60.0f);
        object.UpdateCollisionData(&m_cylinder);
        m_culling.Update();  // the sphere tree takes the object in
        SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
        info.vid = vid++;
        CInstanceBase& walker = Make(info);
        walker.GetGraphicThingInstanceRef().__AddCollisionSphereGroup(0, m_body);
        ASSERT_TRUE(walker.MoveToDirection(90.0f));
        const SWalk walk = Walk(walker, 120);
        const D3DXVECTOR3 end = walker.GetPixelPosition();
        EXPECT_EQ(walk.walkedOn > 0, c.slides) << c.sideways;
        EXPECT_EQ(walk.blocked, c.blocked) << c.sideways;
        EXPECT_EQ(walk.adjusted, c.sideways < 90.0f) << c.sideways;
        EXPECT_GT(end.x, c.minX) << c.sideways;
        EXPECT_LT(end.x, c.maxX) << c.sideways;
        if (c.slides) {
            EXPECT_GT(end.y, 40.0f) << "pushed away from the axis";
        }
    }
}

TEST_F(BackgroundAdvancingTest, NothingIsCheckedWhileTheMapIsNotReady) {
    maptest::CPlacedObject object(maptest::kModelInstanceType, D3DXVECTOR3(100.0f, 0.0f, 0.0f), 60.0f);
    object.UpdateCollisionData(&m_cylinder);
    m_culling.Update();
    CInstanceBase& walker = Make(Info(0, CActorInstance::INSTANCE_TYPE_PLAYER));
    walker.GetGraphicThingInstanceRef().__AddCollisionSphereGroup(0, m_body);
    ASSERT_TRUE(walker.MoveToDirection(90.0f));
    m_background.GetMapOutdoor()->SetReady(false);
    EXPECT_FALSE(Walk(walker, 40).adjusted);
}

}  // namespace
