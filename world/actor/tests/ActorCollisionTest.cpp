// Actors colliding through their spheres: the body spheres swept with the frame's movement, the
// defending spheres on their bones and under the pick ray, the push-out from a placed object and
// from another actor, the movement block rule by map, race and direction, and the end-of-push
// test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/Camera.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"
#include "tools/model/ModelWriter.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/ActorWorld.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceManager.h"
#include "world/actor/RaceMotionData.h"
#include "world/actor/tests/ActorTestSupport.h"

namespace {

using ActorPtr = std::unique_ptr<CActorInstance>;

float Length(const D3DXVECTOR3& v) { return D3DXVec3Length(&v); }

SMovingSphere StillSphere(const D3DXVECTOR3& at, float radius) {
    SMovingSphere sphere;
    sphere.position = sphere.lastPosition = at;
    sphere.radius = radius;
    return sphere;
}

// Actors on the fixed-step game clock with a camera, races made empty by number, and collision
// records placed 50 units above the actor's feet: a body sphere and a defending sphere of
// radius 40 each.
class ActorCollisionTest : public ::testing::Test {
protected:
    ActorCollisionTest() {
        m_timer.SetRealTimeMode(false);
        m_body = Record(1, {{D3DXVECTOR3(0.0f, 0.0f, 50.0f), 40.0f}});
        m_defending = Record(3, {{D3DXVECTOR3(0.0f, 0.0f, 50.0f), 40.0f}});
    }
    ~ActorCollisionTest() override {
        ActorWorld::SetWarpMapNameQuery({});
        m_actors.clear();
        m_races.Destroy();
        CRaceData::DestroyPool();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        CBaseCollisionInstance::DestroySystem();
    }

    struct SRecord {
        NRaceData::SCollisionData data;
        NRaceData::SAttachingData attaching;
    };

    static std::unique_ptr<SRecord> Record(uint32_t collisionType, const std::vector<NRaceData::SSphereData>& spheres,
                                           const char* bone = nullptr) {
        auto record = std::make_unique<SRecord>();
        record->data.collisionType = collisionType;
        record->data.spheres = spheres;
        record->attaching.attachingDataType = NRaceData::ATTACHING_DATA_TYPE_COLLISION_DATA;
        record->attaching.isAttaching = bone ? 1 : 0;
        record->attaching.attachingBoneName = bone ? bone : "";
        record->attaching.collisionData = &record->data;
        return record;
    }

    // An actor of the race and type at the world point, its spheres placed there.
    CActorInstance& Actor(uint32_t race, uint32_t type, const D3DXVECTOR3& at) {
        if (m_madeRaces.insert(race).second) m_races.CreateRace(race);
        m_actors.push_back(std::make_unique<CActorInstance>());
        CActorInstance& actor = *m_actors.back();
        actor.SetActorType(type);
        EXPECT_TRUE(actor.SetRace(race));
        actor.__AddCollisionSphereGroup(0, m_body->attaching);
        actor.__AddCollisionSphereGroup(0, m_defending->attaching);
        actor.SetPixelPosition(D3DXVECTOR3(at.x, -at.y, at.z));
        // Defending spheres sweep from where the last frame put them: a second frame has them
        // standing still.
        actor.Transform();
        actor.Transform();
        actor.UpdateAdvancingPointInstance();
        return actor;
    }
    CActorInstance& Player(const D3DXVECTOR3& at) { return Actor(0, CActorInstance::INSTANCE_TYPE_PLAYER, at); }

    // This frame's movement, with the body spheres swept along it.
    static void Move(CActorInstance& actor, const D3DXVECTOR3& movement) {
        actor.GetMovementVectorRef() = movement;
        actor.UpdateAdvancingPointInstance();
    }

    CTimer m_timer;
    CCameraManager m_cameras;
    CRaceManager m_races;
    std::set<uint32_t> m_madeRaces;
    std::unique_ptr<SRecord> m_body;
    std::unique_ptr<SRecord> m_defending;
    std::vector<ActorPtr> m_actors;
};

TEST_F(ActorCollisionTest, BodySpheresSweepAlongTheFramesMovement) {
    CActorInstance& actor = Player(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    struct Case {
        D3DXVECTOR3 movement;
        SMovingSphere probe;
        bool meets;
    };
    const Case cases[] = {
        // Halfway along a long move: neither end touches it, the sweep does.
        {{0.0f, 300.0f, 0.0f}, StillSphere({20.0f, 150.0f, 50.0f}, 10.0f), true},
        {{0.0f, 0.0f, 0.0f}, StillSphere({20.0f, 150.0f, 50.0f}, 10.0f), false},
        {{0.0f, 300.0f, 0.0f}, StillSphere({100.0f, 150.0f, 50.0f}, 10.0f), false},
        // Two sweeps that cross.
        {{0.0f, 300.0f, 0.0f}, {{200.0f, 150.0f, 50.0f}, {-200.0f, 150.0f, 50.0f}, 5.0f}, true},
        // Touching the body where it stands.
        {{0.0f, 0.0f, 0.0f}, StillSphere({0.0f, 45.0f, 50.0f}, 10.0f), true},
    };
    for (const Case& c : cases) {
        Move(actor, c.movement);
        EXPECT_EQ(actor.TestBodyCollision(c.probe), c.meets) << c.probe.position.x << ", " << c.probe.position.y;
    }
}

TEST_F(ActorCollisionTest, ARiderSweepsWithItsHorsesMovement) {
    CActorInstance& horse = Actor(20030, CActorInstance::INSTANCE_TYPE_NPC, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    CActorInstance& rider = Player(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    rider.SetMount(&horse);
    rider.GetMovementVectorRef() = D3DXVECTOR3(0.0f, 300.0f, 0.0f);
    EXPECT_EQ(horse.GetMovementVectorRef().y, 300.0f) << "the horse is the actor that moves";
    rider.UpdateAdvancingPointInstance();
    const SMovingSphere ahead = StillSphere({20.0f, 150.0f, 50.0f}, 10.0f);
    EXPECT_TRUE(rider.TestBodyCollision(ahead));
    EXPECT_TRUE(horse.TestBodyCollision(ahead)) << "the horse placed its spheres too";
}

// A cylinder of radius 50 and height 200 standing on the map at (0, 100).
class ActorObstacleTest : public ActorCollisionTest {
protected:
    ActorObstacleTest() : m_obstacle(CGraphicThingInstance::New()) {
        SCollisionShapeData cylinder;
        cylinder.type = SCollisionShapeData::TYPE_CYLINDER;
        cylinder.dimensions = D3DXVECTOR3(50.0f, 200.0f, 0.0f);
        const TCollisionShapeDataVector records = {cylinder};
        m_obstacle->SetPosition(0.0f, 100.0f, 0.0f);
        m_obstacle->Transform();
        m_obstacle->UpdateCollisionData(&records);
    }
    ~ActorObstacleTest() override { CGraphicThingInstance::Delete(m_obstacle); }

    CGraphicThingInstance* m_obstacle;
};

TEST_F(ActorObstacleTest, PushOutFromAPlacedCylinderIsCappedAtFiveUnits) {
    ASSERT_EQ(m_obstacle->GetCollisionInstanceCount(), 1u);
    // Running at the cylinder a little right of its axis: pushed out to the right, and never
    // further than 5 units in the frame, though the push alone is about 70.
    CActorInstance& actor = Player(D3DXVECTOR3(20.0f, 0.0f, 0.0f));
    Move(actor, D3DXVECTOR3(0.0f, 30.0f, 0.0f));
    ASSERT_TRUE(actor.AdjustCollision(*m_obstacle));
    const D3DXVECTOR3 movement = actor.GetMovementVectorRef();
    EXPECT_NEAR(Length(movement), 5.0f, 1e-4f);
    EXPECT_GT(movement.x, 4.9f) << "turned aside, away from the axis";

    // Running away from it while touching: it still meets, nothing pushes, the cap holds.
    CActorInstance& leaving = Player(D3DXVECTOR3(20.0f, 40.0f, 0.0f));
    Move(leaving, D3DXVECTOR3(0.0f, -30.0f, 0.0f));
    ASSERT_TRUE(leaving.AdjustCollision(*m_obstacle));
    EXPECT_NEAR(leaving.GetMovementVectorRef().y, -5.0f, 1e-4f);
    EXPECT_EQ(leaving.GetMovementVectorRef().x, 0.0f);
}

TEST_F(ActorObstacleTest, OnlyAMovingBodyThatMeetsTheObjectIsAdjusted) {
    CActorInstance& actor = Player(D3DXVECTOR3(20.0f, 0.0f, 0.0f));
    // Standing still: no test at all.
    EXPECT_FALSE(actor.AdjustCollision(*m_obstacle));
    // A body without collision.
    Move(actor, D3DXVECTOR3(0.0f, 30.0f, 0.0f));
    actor.DisableBodyCollision();
    EXPECT_FALSE(actor.AdjustCollision(*m_obstacle));
    actor.ClearBodyCollisionFlag();
    // Never against itself.
    EXPECT_FALSE(actor.TestBodyCollisionWith(actor));

    // Out of reach: the movement is left as it was, not capped.
    CActorInstance& far = Player(D3DXVECTOR3(500.0f, 0.0f, 0.0f));
    Move(far, D3DXVECTOR3(0.0f, 30.0f, 0.0f));
    EXPECT_FALSE(far.AdjustCollision(*m_obstacle));
    EXPECT_EQ(far.GetMovementVectorRef().y, 30.0f);
}

TEST_F(ActorCollisionTest, BuildingsObjectsDoorsAndStonesStopTheMoveOthersPushItAside) {
    struct Case {
        uint32_t type;
        bool stops;
    };
    const Case cases[] = {
        {CActorInstance::INSTANCE_TYPE_BUILDING, true}, {CActorInstance::INSTANCE_TYPE_OBJECT, true},
        {CActorInstance::INSTANCE_TYPE_DOOR, true},     {CActorInstance::INSTANCE_TYPE_STONE, true},
        {CActorInstance::INSTANCE_TYPE_ENEMY, false},   {CActorInstance::INSTANCE_TYPE_PLAYER, false}};
    CActorInstance& mover = Player(D3DXVECTOR3(20.0f, 0.0f, 0.0f));
    for (const Case& c : cases) {
        CActorInstance& other = Actor(101, c.type, D3DXVECTOR3(0.0f, 75.0f, 0.0f));
        // Nothing pushes or stops an attacker.
        CRaceMotionData attack;
        attack.m_MotionAttackData.motionType = 1;
        CActorInstanceTestPeer::BindMotionData(mover, &attack);
        Move(mover, D3DXVECTOR3(0.0f, 30.0f, 0.0f));
        mover.CollisionPush(other);
        EXPECT_EQ(mover.GetMovementVectorRef().y, 30.0f) << c.type;
        CActorInstanceTestPeer::BindMotionData(mover, nullptr);

        Move(mover, D3DXVECTOR3(0.0f, 30.0f, 0.0f));
        mover.CollisionPush(other);
        const D3DXVECTOR3 movement = mover.GetMovementVectorRef();
        if (c.stops) {
            EXPECT_EQ(Length(movement), 0.0f) << c.type;
        } else {
            EXPECT_NEAR(Length(movement), 5.0f, 1e-4f) << c.type;
            EXPECT_GT(movement.x, 0.0f) << c.type << ": pushed aside";
        }
    }
}

// The current map's name, as the background would give it.
class ActorBlockingTest : public ActorCollisionTest {
protected:
    ActorBlockingTest() {
        ActorWorld::SetWarpMapNameQuery([this] { return m_map; });
    }
    std::string m_map;
};

TEST_F(ActorBlockingTest, BlockedByMapRaceKindAndDirection) {
    struct Case {
        const char* map;
        uint32_t race;
        uint32_t type;
        bool dead;
        bool toward;
        bool blocked;
    };
    constexpr uint32_t kPlayer = CActorInstance::INSTANCE_TYPE_PLAYER;
    constexpr uint32_t kEnemy = CActorInstance::INSTANCE_TYPE_ENEMY;
    constexpr uint32_t kNpc = CActorInstance::INSTANCE_TYPE_NPC;
    const Case cases[] = {
        {"", 0, kPlayer, false, true, true},
        {"", 0, kPlayer, false, false, false},  // moving away from an actor it overlaps
        {"", 0, kPlayer, true, true, false},    // the dead never block
        {"torva2_map_b1", 101, kEnemy, false, true, true},
        {"torva2_map_b1", 101, kEnemy, false, false, false},
        {"torva2_map_b1", 101, kEnemy, true, true, false},
        {"torva2_map_duel", 0, kPlayer, false, true, false},  // players never block there
        {"TORVA2_MAP_DUEL", 0, kPlayer, false, true, true},   // names compare exactly
        {"torva2_map_duel", 9001, kEnemy, false, true, false},
        {"torva2_map_a1", 20011, kEnemy, false, true, false},
        {"", 9001, kEnemy, false, true, true},
        {"season1/torva2_map_oxevent", 7, kPlayer, false, true, false},
        {"season1/torva2_map_oxevent", 9001, kEnemy, false, true, true},
        {"", 20300, kNpc, false, true, false},  // an NPC never blocks
        {"", 34001, kEnemy, false, true, false},
        {"", 30003, kEnemy, false, true, false},
        {"", 20101, kEnemy, false, true, false},
    };
    CActorInstance& mover = Player(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    for (const Case& c : cases) {
        m_map = c.map;
        CActorInstance& other = Actor(c.race, c.type, D3DXVECTOR3(0.0f, 70.0f, 0.0f));
        if (c.dead) CActorInstanceTestPeer::SetDead(other);
        Move(mover, D3DXVECTOR3(0.0f, c.toward ? 5.0f : -5.0f, 0.0f));
        EXPECT_EQ(mover.IsBlockedByActor(other), c.blocked)
            << "map \"" << c.map << "\" race " << c.race << (c.dead ? " dead" : "") << (c.toward ? " toward" : " away");
    }
}

TEST_F(ActorBlockingTest, StandingOrAttackingActorsMeetWithTheirDefendingSpheres) {
    // Small defending spheres that never meet where the bodies do.
    m_defending = Record(3, {{D3DXVECTOR3(0.0f, 0.0f, 50.0f), 5.0f}});
    CActorInstance& mover = Player(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    CActorInstance& other = Player(D3DXVECTOR3(0.0f, 70.0f, 0.0f));
    struct Case {
        uint32_t motionType;
        uint32_t attackingType;
        bool blocked;
    };
    const Case cases[] = {
        {CRaceMotionData::MOTION_TYPE_MOVE, 0, true},    {CRaceMotionData::MOTION_TYPE_WAIT, 0, false},
        {CRaceMotionData::MOTION_TYPE_ATTACK, 1, false},  // a normal attack
        {CRaceMotionData::MOTION_TYPE_COMBO, 2, false},   // a combo step
        {CRaceMotionData::MOTION_TYPE_SKILL, 0, true},
    };
    for (const Case& c : cases) {
        CRaceMotionData motion;
        motion.m_eType = c.motionType;
        motion.m_MotionAttackData.motionType = c.attackingType;
        CActorInstanceTestPeer::BindMotionData(mover, &motion);
        Move(mover, D3DXVECTOR3(0.0f, 5.0f, 0.0f));
        EXPECT_EQ(mover.IsBlockedByActor(other), c.blocked) << c.motionType;
        mover.SlideToPosition(D3DXVECTOR3(0.0f, 50.0f, 0.0f), 1.0f);
        EXPECT_EQ(mover.TestActorCollision(other), c.blocked) << c.motionType;
        CActorInstanceTestPeer::BindMotionData(mover, nullptr);
    }
}

TEST_F(ActorBlockingTest, ActorsApartDoNotBlock) {
    CActorInstance& mover = Player(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    CActorInstance& near = Player(D3DXVECTOR3(0.0f, 200.0f, 0.0f));
    Move(mover, D3DXVECTOR3(0.0f, 5.0f, 0.0f));
    EXPECT_FALSE(mover.IsBlockedByActor(near)) << "spheres that do not meet";

    // Spheres big enough to meet 850 units apart still do not block past 800.
    const auto giant = Record(1, {{D3DXVECTOR3(0.0f, 0.0f, 50.0f), 500.0f}});
    CActorInstance& far = Player(D3DXVECTOR3(0.0f, 850.0f, 0.0f));
    CActorInstance& close = Player(D3DXVECTOR3(0.0f, 750.0f, 0.0f));
    for (CActorInstance* actor : {&mover, &far, &close}) {
        actor->__AddCollisionSphereGroup(0, giant->attaching);
        actor->UpdateAdvancingPointInstance();
    }
    Move(mover, D3DXVECTOR3(0.0f, 5.0f, 0.0f));
    EXPECT_FALSE(mover.IsBlockedByActor(far));
    EXPECT_TRUE(mover.IsBlockedByActor(close));
}

TEST_F(ActorCollisionTest, APushThatEndsInsideAnotherActorCollides) {
    struct Case {
        float otherY;
        float pushY;
        bool collides;
    };
    const Case cases[] = {
        {120.0f, 100.0f, true},    // pushed into it
        {120.0f, 20.0f, false},    // stops short
        {60.0f, -100.0f, false},   // overlapping, pushed away
        {900.0f, 850.0f, true},    // starts 900 away, but the push ends 50 from it
        {-120.0f, 100.0f, false},  // behind the push
    };
    for (const Case& c : cases) {
        CActorInstance& pushed = Player(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        CActorInstance& other = Player(D3DXVECTOR3(0.0f, c.otherY, 0.0f));
        pushed.SlideToPosition(D3DXVECTOR3(0.0f, c.pushY, 0.0f), 2.0f);
        ASSERT_TRUE(pushed.IsPushing());
        EXPECT_EQ(pushed.TestActorCollision(other), c.collides) << c.otherY << " pushed " << c.pushY;
        CActorInstanceTestPeer::SetDead(other);
        EXPECT_FALSE(pushed.TestActorCollision(other)) << "never into the dead";
        // The sweep leaves the placed spheres where they were.
        EXPECT_TRUE(pushed.TestBodyCollision(StillSphere({0.0f, 0.0f, 50.0f}, 1.0f)));
    }
}

TEST_F(ActorCollisionTest, PickRayMeetsTheDefendingSpheresWhereTheTransformPutThem) {
    CActorInstance& actor = Player(D3DXVECTOR3(300.0f, 100.0f, 0.0f));
    struct Case {
        D3DXVECTOR3 from;
        bool hit;
    };
    const Case cases[] = {
        {{300.0f, 100.0f, 1000.0f}, true},  // straight down onto it
        {{335.0f, 100.0f, 1000.0f}, true},  // near its edge
        {{345.0f, 100.0f, 1000.0f}, false},
        {{0.0f, 0.0f, 1000.0f}, false},  // where a fresh actor's spheres would be
    };
    for (const Case& c : cases) {
        CGraphicBase::PickRay.Set(c.from, D3DXVECTOR3(0.0f, 0.0f, -1.0f), 51200.0f);
        EXPECT_EQ(actor.TestPickRay(), c.hit) << c.from.x;
    }
    CGraphicBase::PickRay = SRay();
}

// A race model whose one bone, "Bip01 Spine2", stands 100 units above the root.
class ActorBoneSphereTest : public ActorCollisionTest {
protected:
    ActorBoneSphereTest() {
        modeltool::SModelFile file;
        gr::Skeleton skeleton;
        skeleton.name = "body";
        gr::Bone root;
        root.name = "Bip01";
        gr::Bone spine;
        spine.name = "Bip01 Spine2";
        spine.parentIndex = 0;
        spine.localTransform.position = D3DXVECTOR3(0.0f, 0.0f, 100.0f);
        skeleton.bones = {root, spine};
        modeltool::ComputeInverseWorldRest(skeleton);
        file.skeletons = {skeleton};
        // A small rigid plate on the root: a model needs a mesh to be posed.
        modeltool::SMesh plate;
        plate.name = "plate";
        plate.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member;
        for (const auto& [x, y] : {std::pair{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}}) {
            gr::Vertex vertex;
            vertex.position = D3DXVECTOR3(x, y, 0.0f);
            vertex.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
            plate.vertices.push_back(vertex);
        }
        plate.indices = {0, 1, 2, 2, 1, 3};
        plate.boneBindings = {{"Bip01", {-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}}};
        plate.materials = {0};
        plate.triangleGroups = {{0, 0, 2}};
        file.materials = {{"Plate", {}, {}, {}}};
        file.meshes = {plate};
        file.models = {{"body", 0, {0}}};
        const std::vector<uint8_t> bytes = modeltool::WriteModelFile(file);
        m_files = std::make_unique<testsupport::PackedFiles>(
            testsupport::PackedFiles::TEntries{{"race/body.gr2", std::string(bytes.begin(), bytes.end())}});
        m_resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        m_thing.SetPointer(m_resources.GetResourcePointer("race/body.gr2"));
    }
    ~ActorBoneSphereTest() override {
        m_actors.clear();
        m_thing.Release();
        m_resources.__DestroyDeletingResourceMap();
    }

    // The player's body (part 0) built from the model.
    void Dress(CActorInstance& actor) {
        actor.RegisterModelThing(0, static_cast<CGraphicThing*>(m_thing.GetPointer()));
        ASSERT_TRUE(actor.SetModelInstance(0, 0, 0));
    }

    std::unique_ptr<testsupport::PackedFiles> m_files;
    CResourceManager m_resources;
    CReferencePointer<CResource> m_thing;
};

TEST_F(ActorBoneSphereTest, SpheresOnABoneFollowItAndAMissingPartIsSkippedWithALine) {
    ASSERT_TRUE(m_files->IsReady());
    CActorInstance& actor = Player(D3DXVECTOR3(1000.0f, 0.0f, 0.0f));
    Dress(actor);
    const auto onSpine = Record(1, {{D3DXVECTOR3(0.0f, 0.0f, 0.0f), 10.0f}}, "Bip01 Spine2");
    const auto defendingOnSpine = Record(3, {{D3DXVECTOR3(0.0f, 0.0f, 0.0f), 10.0f}}, "Bip01 Spine2");
    const auto onMissingPart = Record(1, {{D3DXVECTOR3(0.0f, 0.0f, 0.0f), 10.0f}}, "Bip01");
    actor.__AddCollisionSphereGroup(0, onSpine->attaching);
    actor.__AddCollisionSphereGroup(0, defendingOnSpine->attaching);
    actor.__AddCollisionSphereGroup(9, onMissingPart->attaching);

    // The pose is computed by the deform; the next transform places the spheres with it.
    actor.Transform();
    actor.DeformNoSkin();
    actor.Transform();
    testsupport::ErrorStreamCapture errors;
    actor.UpdateAdvancingPointInstance();
    EXPECT_NE(errors.Text().find("CActorInstance::UpdateAdvancingPointInstance - rInstance.dwModelIndex=9 >= "
                                 "m_LODControllerVector.size()=7"),
              std::string::npos)
        << errors.Text();

    // The unattached record's sphere of radius 40 is at (1000, 0, 50); the spine's is at
    // (1000, 0, 100) with radius 10.
    EXPECT_TRUE(actor.TestBodyCollision(StillSphere({1000.0f, 0.0f, 108.0f}, 1.0f)));
    EXPECT_FALSE(actor.TestBodyCollision(StillSphere({1000.0f, 0.0f, 115.0f}, 1.0f)));
    CGraphicBase::PickRay.Set(D3DXVECTOR3(1000.0f, -1000.0f, 105.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f), 51200.0f);
    EXPECT_TRUE(actor.TestPickRay()) << "a level ray through the spine sphere only";
    CGraphicBase::PickRay.Set(D3DXVECTOR3(1000.0f, -1000.0f, 115.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f), 51200.0f);
    EXPECT_FALSE(actor.TestPickRay());
    CGraphicBase::PickRay = SRay();
}

}  // namespace
