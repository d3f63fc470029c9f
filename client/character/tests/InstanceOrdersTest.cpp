/*
 * Checks the orders an instance takes: moves refused by its state, walks in a direction, turn
 * speed and rotation, directions mapped to rotations, paired emotions, and stopping at blocked
 * ground or at a door's body. At places each instance and records it in m_byVid by vid. FindByVid
 * exposes that map through the static instance finder, so an instance can look its partner up. The
 * advancing tests step frames by hand, with the advance check placed after the motion's movement
 * is accumulated and before the motion update and MovementProcess.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "client/character/tests/InstanceTestSupport.h"
#include "tests/support/ErrorStreamCapture.h"
#include "world/actor/ActorAngles.h"
#include "world/actor/ActorWorld.h"

namespace {

using namespace instancetest;

// A background whose ground is blocked from x = 100 on (map position).
class CBlockedFrom100 : public IBackground {
public:
    // Only x counts; column 100 is the first blocked one.
    bool IsBlock(int x, int) override { return x >= 100; }
};

class InstanceOrdersTest : public InstanceTest {
protected:
    // A later instance with the same vid overwrites the map entry.
    CInstanceBase& At(uint32_t race, uint8_t type, uint32_t vid, int32_t x, int32_t y, bool main = false) {
        SInstanceCreateInfo info = Info(race, type);
        info.vid = vid;
        info.x = x;
        info.y = y;
        info.isMain = main;
        CInstanceBase& instance = Make(info);
        m_byVid[vid] = &instance;
        return instance;
    }
    void FindByVid() {
        // The lambda gives null for any vid not made through At.
        CInstanceBase::SetInstanceFinder([this](uint32_t vid) {
            const auto found = m_byVid.find(vid);
            return found == m_byVid.end() ? nullptr : found->second;
        });
    }
    // Frames of both instances until the time passes.
    void RunBoth(CInstanceBase& a, CInstanceBase& b, int frames) {
        // Ticking once before stepping both instances means each frame they see the same clock.
        for (int i = 0; i < frames; ++i) {
            Tick();
            Step(a);
            Step(b);
        }
    }

    std::map<uint32_t, CInstanceBase*> m_byVid;
};

// A dead actor refuses both kinds of move, and an attacking one refuses a move to a point. A free
// one walks by state and faces 90 degrees toward +x.
TEST_F(InstanceOrdersTest, MovesAreRefusedWhileDeadOrAttacking) {
    CInstanceBase& dead = At(kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 7, 0, 0);
    dead.GetGraphicThingInstanceRef().Die();
    EXPECT_FALSE(dead.MoveToDestPixelPosition(D3DXVECTOR3(100.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(dead.MoveToDirection(90.0f));

    CInstanceBase& attacking = At(kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 8, 0, 0);
    attacking.GetGraphicThingInstanceRef().NormalAttack(0.0f);
    EXPECT_FALSE(attacking.MoveToDestPixelPosition(D3DXVECTOR3(100.0f, 0.0f, 0.0f)));

    CInstanceBase& free = At(kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 9, 0, 0);
    EXPECT_TRUE(free.MoveToDestPixelPosition(D3DXVECTOR3(100.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(free.IsWalking());
    EXPECT_TRUE(free.IsMovingByState());
    EXPECT_EQ(free.GetAdvancingRotation(), 90.0f);
}

// MoveToDirection walks without a state goal, so after 150 frames it is still walking and beyond x
// 400.
TEST_F(InstanceOrdersTest, AWalkInADirectionIsNeverStoppedByReachingItsPoint) {
    CInstanceBase& instance = At(kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 7, 0, 0);
    ASSERT_TRUE(instance.MoveToDirection(90.0f));
    EXPECT_FALSE(instance.IsMovingByState());
    Frames(instance, 150);  // far past the point 300 units ahead
    EXPECT_TRUE(instance.IsWalking());
    EXPECT_GT(instance.GetPixelPosition().x, 400.0f);
}

// The turn is measured from rotation 0. Turns of more than 45 degrees either way run at 1200, and
// up to 45 at 500. 300 is a 60-degree right turn, so it runs at 1200, and -44 is stored within [0,
// 360).
TEST_F(InstanceOrdersTest, TurnsOfMoreThanFortyFiveDegreesRunAtFullSpeed) {
    CInstanceBase& instance = At(kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 7, 0, 0);
    const struct {
        float rotation, speed;
        uint32_t direction;
    } cases[] = {{46.0f, 1200.0f, DEGREE_DIRECTION_LEFT},
                 {45.0f, 500.0f, DEGREE_DIRECTION_LEFT},
                 {44.0f, 500.0f, DEGREE_DIRECTION_LEFT},
                 {-44.0f, 500.0f, DEGREE_DIRECTION_RIGHT},
                 {300.0f, 1200.0f, DEGREE_DIRECTION_RIGHT}};
    for (const auto& c : cases) {
        instance.SetRotation(0.0f);
        instance.SetAdvancingRotation(c.rotation);
        EXPECT_EQ(instance.GetTurnSpeed(), c.speed) << c.rotation;
        EXPECT_EQ(instance.GetRotatingDirection(), c.direction) << c.rotation;
        EXPECT_GE(instance.GetAdvancingRotation(), 0.0f);
        EXPECT_LT(instance.GetAdvancingRotation(), 360.0f);
    }
}

TEST_F(InstanceOrdersTest, AWalkingTurnEndsOnTheAdvancingRotation) {
    CInstanceBase& instance = At(kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 7, 0, 0);
    ASSERT_TRUE(instance.MoveToDirection(90.0f));
    // Part of the turn is done after two frames, so the rotation lies between 0 and 90. After 20
    // more frames it is exactly 90 and the rotating direction is back to 0.
    Frames(instance, 2);  // the first frame gives the actor its elapsed time
    const float partway = instance.GetRotation();
    EXPECT_GT(partway, 0.0f);
    EXPECT_LT(partway, 90.0f);
    Frames(instance, 20);
    EXPECT_EQ(instance.GetRotation(), 90.0f);
    EXPECT_EQ(instance.GetRotatingDirection(), 0u);
}

// North gives 180, east 90 and northwest 225, while 8 and -1 give 0. Both rotation and advancing
// rotation are set, overwriting the 33 placed before each case.
TEST_F(InstanceOrdersTest, DirectionsMapToRotationsAndOthersFaceZero) {
    CInstanceBase& instance = At(kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 7, 0, 0);
    const struct {
        int32_t direction;
        float rotation;
    } cases[] = {{CInstanceBase::DIR_NORTH, 180.0f},
                 {CInstanceBase::DIR_EAST, 90.0f},
                 {CInstanceBase::DIR_NORTHWEST, 225.0f},
                 {8, 0.0f},
                 {-1, 0.0f}};
    for (const auto& c : cases) {
        instance.SetRotation(33.0f);
        instance.SetDirection(c.direction);
        EXPECT_EQ(instance.GetRotation(), c.rotation) << c.direction;
        EXPECT_EQ(instance.GetAdvancingRotation(), c.rotation) << c.direction;
    }
}

// Self at 0 walks to 200, 100 short of the partner at 300, and the two face each other at 90 and
// 270. The move state pushed to the partner during the wait does not make it walk. The loop ends
// after 200 frames or once self is allowed states again.
TEST_F(InstanceOrdersTest, APairedEmotionMeetsThePartnerAndPlaysBothMotions) {
    CInstanceBase& self = At(0, CActorInstance::INSTANCE_TYPE_PLAYER, 7, 0, 0);
    CInstanceBase& partner = At(1, CActorInstance::INSTANCE_TYPE_PLAYER, 8, 300, 0);
    FindByVid();
    self.StartPairedEmotion(&partner, MOTION_KISS_WITH_WARRIOR, MOTION_FRENCH_KISS_WITH_WARRIOR);
    EXPECT_FALSE(self.IsStateAllowed());
    EXPECT_FALSE(partner.IsStateAllowed());
    // Partner states wait while the emotion is pending.
    partner.PushTCPState(Now(), D3DXVECTOR3(500.0f, 0.0f, 0.0f), 0.0f, CInstanceBase::FUNC_MOVE, 0);
    for (int i = 0; i < 200 && !self.IsStateAllowed(); ++i) RunBoth(self, partner, 1);
    EXPECT_FALSE(partner.IsWalking());

    EXPECT_TRUE(self.IsStateAllowed());
    EXPECT_TRUE(partner.IsStateAllowed());
    EXPECT_NEAR(Distance(self, 200.0f, 0.0f), 0.0f, 0.01f);
    // Each plays the motion given for it plus the other's job (player race 1 is job 1).
    EXPECT_EQ(Motion(self), MOTION_FRENCH_KISS_WITH_WARRIOR + 1);
    EXPECT_EQ(Motion(partner), MOTION_KISS_WITH_WARRIOR);
    EXPECT_TRUE(self.IsActingEmotion());
    EXPECT_EQ(self.GetRotation(), 90.0f);
    EXPECT_EQ(partner.GetRotation(), 270.0f);
}

// Without a finder the partner isn't found. Self still walks to 50, which is 100 short of the
// partner at 150, but acts no emotion, and the partner stays not allowed.
TEST_F(InstanceOrdersTest, APairedEmotionWhosePartnerIsGonePlacesOnlyThisInstance) {
    CInstanceBase& self = At(0, CActorInstance::INSTANCE_TYPE_PLAYER, 7, 0, 0);
    CInstanceBase& partner = At(0, CActorInstance::INSTANCE_TYPE_PLAYER, 8, 150, 0);
    self.StartPairedEmotion(&partner, MOTION_KISS_WITH_WARRIOR, MOTION_KISS_WITH_WARRIOR);
    // No finder: the partner is not found when the emotion runs.
    Frames(self, 60);
    EXPECT_TRUE(self.IsStateAllowed());
    EXPECT_FALSE(partner.IsStateAllowed());
    EXPECT_NEAR(Distance(self, 50.0f, 0.0f), 0.0f, 0.01f);
    EXPECT_FALSE(self.IsActingEmotion());
}

// The main player walking east stops when CheckAdvancing reports the blocked ground. It ends at an
// x between 80 and 100, with its movement vector zeroed.
TEST_F(InstanceOrdersTest, TheMainInstanceStopsBeforeABlockedCell) {
    CBlockedFrom100 background;
    CInstanceBase& main = At(0, CActorInstance::INSTANCE_TYPE_PLAYER, 7, 0, 0, true);
    ASSERT_TRUE(main.MoveToDirection(90.0f));
    CActorInstance& actor = main.GetGraphicThingInstanceRef();
    // With no other characters passed in, only the ground can block.
    std::vector<CInstanceBase*> none;
    bool blocked = false;
    for (int i = 0; i < 120 && !blocked; ++i) {
        Tick();
        main.StateProcess();
        actor.UpdateRotation();
        actor.AccumulateMotionMovement();
        blocked = main.CheckAdvancing(none);
        actor.UpdateMotion(true);
        main.MovementProcess();
        actor.Transform();
    }
    ASSERT_TRUE(blocked);
    const float x = main.GetPixelPosition().x;
    EXPECT_LT(x, 100.0f);
    EXPECT_GT(x, 80.0f);
    EXPECT_EQ(actor.GetMovementVectorRef().x, 0.0f);
}

// A walking player that is not the main one stops where its body meets a door's, and walks
// through any other character.
TEST_F(InstanceOrdersTest, AWalkingPlayerStopsAtADoorButWalksThroughOtherCharacters) {
    // One body sphere of radius 40, 50 units up, on every actor of the case.
    NRaceData::SCollisionData body;
    body.collisionType = 1;
    body.spheres = {{D3DXVECTOR3(0.0f, 0.0f, 50.0f), 40.0f}};
    NRaceData::SAttachingData attaching;
    attaching.attachingDataType = NRaceData::ATTACHING_DATA_TYPE_COLLISION_DATA;
    attaching.collisionData = &body;

    struct Case {
        uint8_t type;
        bool blocked;
    } cases[] = {{CActorInstance::INSTANCE_TYPE_DOOR, true}, {CActorInstance::INSTANCE_TYPE_ENEMY, false}};
    uint32_t vid = 20;
    for (const Case& c : cases) {
        CInstanceBase& walker = At(0, CActorInstance::INSTANCE_TYPE_PLAYER, vid++, 0, 0);
        CInstanceBase& other = At(kMonsterRace, c.type, vid++, 200, 0);
        // The same collision data is added to both actors.
        walker.GetGraphicThingInstanceRef().__AddCollisionSphereGroup(0, attaching);
        other.GetGraphicThingInstanceRef().__AddCollisionSphereGroup(0, attaching);
        // The other actor stands still and is not stepped in the loop, so it is transformed and
        // given its advancing point once here.
        other.GetGraphicThingInstanceRef().Transform();
        other.GetGraphicThingInstanceRef().UpdateAdvancingPointInstance();
        ASSERT_TRUE(walker.MoveToDirection(90.0f));

        CActorInstance& actor = walker.GetGraphicThingInstanceRef();
        CInstanceBase* const others[] = {&other};
        bool blocked = false;
        for (int i = 0; i < 90 && !blocked; ++i) {
            Tick();
            walker.StateProcess();
            actor.UpdateRotation();
            actor.AccumulateMotionMovement();
            actor.UpdateAdvancingPointInstance();
            blocked = walker.CheckAdvancing(others);
            actor.UpdateMotion(false);
            walker.MovementProcess();
            actor.Transform();
        }
        const float x = walker.GetPixelPosition().x;
        EXPECT_EQ(blocked, c.blocked) << int(c.type);
        // The two radii of 40 touch at 80 units apart, so with the other actor at 200 the walker
        // should stop near 200 - 80 = 120.
        if (c.blocked) {
            // Stopped with the two bodies just touching: 80 units between the centres.
            EXPECT_LT(x, 125.0f);
            EXPECT_GT(x, 100.0f);
        } else {
            EXPECT_GT(x, 250.0f) << "walked on past the other character";
        }
    }
}

// The main instance logs and refuses to skip collision, while any other instance accepts it.
TEST_F(InstanceOrdersTest, OnlyTheMainInstanceLogsWhenAskedToSkipCollision) {
    testsupport::ErrorStreamCapture errors;
    CInstanceBase& main = At(0, CActorInstance::INSTANCE_TYPE_PLAYER, 7, 0, 0, true);
    main.__EnableSkipCollision();
    EXPECT_FALSE(main.IsSkipCollision());
    EXPECT_NE(errors.Text().find("CInstanceBase::__EnableSkipCollision"), std::string::npos);
    CInstanceBase& other = At(kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 8, 0, 0);
    other.__EnableSkipCollision();
    EXPECT_TRUE(other.IsSkipCollision());
}

}  // namespace
