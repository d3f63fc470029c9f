// Projectiles in flight on a fixed-step clock: range, target and point hits with their bursts,
// the homing turn and its limit, the ground and placed objects in the way, the attached effects
// and the trails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/tests/TestObjectInstance.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/tests/FlyingScene.h"

namespace {

using namespace flytest;

// kFarAhead is 100000 units along -y, beyond every script's range (5000 at most). A shot at it can
// only end by range or by a hit.
const D3DXVECTOR3 kOrigin(0.0f, 0.0f, 0.0f);
const D3DXVECTOR3 kFarAhead(0.0f, -100000.0f, 0.0f);

// Fixture that fires scripted projectiles and steps them one frame at a time. Their outcomes are
// recorded through m_handler.
class FlyingInstanceTest : public FlyingScene {
protected:
    // "boom.mse" resolves beside each script to "fly/boom.mse". In attached.msf the fifth group is
    // of Type 2 and does not count as an effect, so the projectile carries four attached effects.
    testsupport::PackedFiles::TEntries Files() const override {
        return {
            {"fly/boom.mse", EmptyEffect()},
            {"fx/body.mse", EmptyEffect()},
            {"fly/short.msf", FlyScript(1000, 500, "BombEffect \"boom.mse\"\n")},
            {"fly/long.msf", FlyScript(1000, 5000, "BombEffect \"boom.mse\"\nBombRange 20\n")},
            {"fly/homing10.msf", FlyScript(1000, 5000, "HomingFlag 1\nHomingMaxAngle 10\n")},
            {"fly/homing200.msf", FlyScript(1000, 5000, "HomingFlag 1\nHomingMaxAngle 200\n")},
            {"fly/pierce.msf",
             FlyScript(1000, 5000, "HitOnAnotherMonster 1\nPierceCount 2\nBombEffect \"boom.mse\"\n")},
            {"fly/ground.msf", FlyScript(1000, 5000, "HitOnBackground 1\nBombEffect \"boom.mse\"\n")},
            // One attachment of each fly type, the swinging ones without a period, and one that
            // is not an effect; the first is named unlike its registration.
            {"fly/attached.msf",
             FlyScript(1000, 5000,
                       "Group AttachData\n{\n Type 1\n FlyType 1\n AttachFile \"d:\\FX\\Body.MSE\"\n TailFlag 1\n"
                       " TailColor 4278190335\n TailLength 0.5\n TailSize 2\n}\n"
                       "Group AttachData\n{\n Type 1\n FlyType 2\n AttachFile \"d:/fx/body.mse\"\n Roll 90\n"
                       " Distance 30\n}\n"
                       "Group AttachData\n{\n Type 1\n FlyType 3\n AttachFile \"d:/fx/body.mse\"\n Amplitude 10\n}\n"
                       "Group AttachData\n{\n Type 1\n FlyType 4\n AttachFile \"d:/fx/body.mse\"\n Amplitude 10\n"
                       " Period 0\n}\n"
                       "Group AttachData\n{\n Type 2\n FlyType 1\n AttachFile \"d:/fx/body.mse\"\n}\n")},
            {"d:/fx/body.mse", EmptyEffect()},
        };
    }

    // A projectile of the script, with the recording handler and skill 7.
    CFlyingInstance* Shoot(const char* script, const CFlyTarget& target, const D3DXVECTOR3& start = kOrigin,
                           bool applyDamage = true) {
        // The result is ignored, because a script registered by an earlier case returns false but
        // is still held, so the id lookup below still finds it.
        m_flying.RegisterFlyingData(script);
        CFlyingInstance* instance = m_flying.CreateFlyingInstanceFlyTarget(Id(script), start, target, applyDamage);
        EXPECT_NE(instance, nullptr) << script;
        // The handler and skill are set before the first Step, so every outcome is reported and
        // carries skill 7.
        if (instance) {
            instance->SetEventHandler(&m_handler);
            instance->SetSkillIndex(7);
        }
        return instance;
    }
    // Steps until the projectile is gone (at most the frames); the frames it flew.
    int FlyOut(int frames = 600) {
        // Counting from 1 returns the number of steps including the one that removed the
        // projectile. -1 means it was still flying after the limit, which is why the tests expect
        // a positive result.
        for (int i = 1; i <= frames; ++i) {
            Step();
            if (m_flying.GetInstanceCount() == 0) return i;
        }
        return -1;
    }

    RecordingFlyHandler m_handler;
};

// A range of 500 at 1000 units a second is half a second of flight. The range event is the only
// report, and no burst effect is made even though the script names one.
TEST_F(FlyingInstanceTest, ARangeOf500At1000UnitsASecondEndsOutOfRangeWithoutABurst) {
    CFlyingInstance* instance = Shoot("fly/short.msf", CFlyTarget(kFarAhead));
    ASSERT_NE(instance, nullptr);
    float travelled = 0.0f;
    int frames = 0;
    while (m_flying.GetInstanceCount() > 0 && frames < 100) {
        EXPECT_LE(travelled, 500.0f);
        Step();
        // Distance is summed after each step. The test expects the step that first takes the total
        // past 500 to be the one that removes the projectile, so the total is at most 500 before
        // every step and above 500 at the end.
        travelled += m_timer.GetElapsedSecond() * 1000.0f;
        ++frames;
    }
    EXPECT_EQ(m_flying.GetInstanceCount(), 0u);
    EXPECT_GT(travelled, 500.0f);
    EXPECT_EQ(m_handler.calls, std::vector<std::string>{"range"});
    EXPECT_EQ(m_effects.GetInstanceCount(), 0u);
}

// Reaching a point target tells the handler nothing and leaves one burst. The burst sits within
// the bomb range of 20 from y = -100, on x = 0, with no rotation.
TEST_F(FlyingInstanceTest, APointTargetEndsSilentlyWithOneBurstWithinBombRange) {
    const D3DXVECTOR3 point(0.0f, -100.0f, 0.0f);
    Shoot("fly/long.msf", CFlyTarget(point));
    EXPECT_GT(FlyOut(), 0);
    EXPECT_TRUE(m_handler.calls.empty());
    ASSERT_EQ(m_effects.GetInstanceCount(), 1u);
    // The only burst is looked up under instance index 1.
    CEffectInstance* burst = m_effects.GetEffectInstance(1);
    ASSERT_NE(burst, nullptr);
    const D3DXMATRIX& at = burst->GetGlobalMatrix();
    EXPECT_NEAR(at._42, -100.0f, 20.0f);
    EXPECT_EQ(at._41, 0.0f);
    EXPECT_EQ(at._11, 1.0f);
}

// Hitting an object target always reports "target 7". OnShootDamage runs only when applyDamage was
// passed as true.
TEST_F(FlyingInstanceTest, AnObjectTargetIsDamagedOnlyWhenAskedAndReported) {
    struct Case {
        bool applyDamage;
        int damage;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        // Each case starts with an empty record and a new target on the stack. FlyOut has finished
        // the flight before that target goes out of scope.
        m_handler.calls.clear();
        FakeTarget target(D3DXVECTOR3(0.0f, -100.0f, 0.0f));
        Shoot("fly/long.msf", CFlyTarget(&target), kOrigin, c.applyDamage);
        EXPECT_GT(FlyOut(), 0);
        EXPECT_EQ(target.damage, c.damage);
        EXPECT_EQ(m_handler.calls, std::vector<std::string>{"target 7"});
    }
}

// An actor standing in the sphere tree whose body is a sphere of radius 30.
class StandingActor : public CActorInstance {
public:
    // Registers in the sphere tree at construction. The culling manager must Update afterwards
    // before a projectile can find it.
    StandingActor(uint32_t vid, const D3DXVECTOR3& at) : m_at(at) {
        SetVirtualID(vid);
        RegisterBoundingSphere();
    }
    void GetBoundingSphere(D3DXVECTOR3& centre, float& radius) override {
        centre = m_at;
        radius = kRadius;
    }
    // Takes the point of the frame's path from lastPosition to position that lies closest to the
    // body, with the parameter clamped to the path. For a path from y = -150 to -170 with the body
    // at -200, along = 1000 / 400 = 2.5, which clamps to 1, so the closest point is -170 and the
    // 30-unit gap hits for any positive sphere radius.
    bool TestBodyCollision(const SMovingSphere& sphere) override {
        const D3DXVECTOR3 path = sphere.position - sphere.lastPosition;
        const D3DXVECTOR3 toBody = m_at - sphere.lastPosition;
        const float along = std::clamp(D3DXVec3Dot(&toBody, &path) / D3DXVec3LengthSq(&path), 0.0f, 1.0f);
        const D3DXVECTOR3 miss = m_at - (sphere.lastPosition + path * along);
        return D3DXVec3Length(&miss) < kRadius + sphere.radius;
    }

private:
    static constexpr float kRadius = 30.0f;
    D3DXVECTOR3 m_at;
};

// Four actors stand every 200 units along -y and the owner stands at the origin. With PierceCount
// 2 the projectile passes through the first two and stops at the third, so vid 14 is never reached
// and the owner (vid 1) is never reported.
TEST_F(FlyingInstanceTest, APierceCountOfTwoHitsThreeActorsOnceEachAndNeverItsOwner) {
    StandingActor owner(1, kOrigin);
    std::vector<std::unique_ptr<StandingActor>> row;
    for (uint32_t i = 0; i < 4; ++i)
        row.push_back(std::make_unique<StandingActor>(11 + i, D3DXVECTOR3(0.0f, -200.0f * (i + 1), 0.0f)));
    // Puts the five registered actors into the tree before the shot.
    m_culling.Update();
    CFlyingInstance* instance = Shoot("fly/pierce.msf", CFlyTarget(kFarAhead));
    ASSERT_NE(instance, nullptr);
    // Set before the first Step, so the owner at the start point is already excluded.
    instance->SetOwner(&owner);
    EXPECT_GT(FlyOut(), 0);
    const std::vector<std::string> expected = {"another 7 11", "another 7 12", "another 7 13"};
    EXPECT_EQ(m_handler.calls, expected);
    // Two bursts flying on, one at the end.
    EXPECT_EQ(m_effects.GetInstanceCount(), 3u);
}

// The projectile flies at 1000 units a second toward the target, which then jumps behind it. One
// frame turns it by twice HomingMaxAngle: 20 degrees for a maximum of 10. For a maximum of 200 the
// turn stops at the full 180 to the target. The speed is kept.
TEST_F(FlyingInstanceTest, HomingTurnsAtMostTwiceTheMaximumAngleAFrame) {
    struct Case {
        const char* script;
        float turnDegrees;
    };
    for (const Case& c : {Case{"fly/homing10.msf", 20.0f}, Case{"fly/homing200.msf", 180.0f}}) {
        FakeTarget target(D3DXVECTOR3(0.0f, -1000.0f, 0.0f));
        CFlyingInstance* instance = Shoot(c.script, CFlyTarget(&target));
        ASSERT_NE(instance, nullptr);
        // The starting velocity points at the target at full speed.
        EXPECT_NEAR(instance->GetVelocity().y, -1000.0f, 1e-2f);
        // The target jumps behind the projectile: the turn is the shortest one, about z.
        target.position = D3DXVECTOR3(0.0f, 1000.0f, 0.0f);
        Step();
        const D3DXVECTOR3 velocity = instance->GetVelocity();
        EXPECT_NEAR(D3DXVec3Length(&velocity), 1000.0f, 0.1f) << c.script;
        EXPECT_NEAR(velocity.z, 0.0f, 1e-3f) << c.script;
        // The angle from acos is measured between the new velocity and the original heading along
        // -y.
        EXPECT_NEAR(D3DXToDegree(std::acos(-velocity.y / 1000.0f)), c.turnDegrees, 0.01f) << c.script;
        // Cleared before this case's FakeTarget leaves scope.
        m_flying.DeleteAllInstances();
    }
}

// A projectile stops at the ground only when a terrain is set. Without one, it is never asked for
// a height and flies on below z = 0.
TEST_F(FlyingInstanceTest, TheGroundStopsAProjectileOnlyWithAHeightQuery) {
    FlatTerrain ground(0.0f);
    for (bool withGround : {true, false}) {
        m_handler.calls.clear();
        // Passing nullptr removes the terrain that the previous case set.
        m_flying.SetTerrain(withGround ? &ground : nullptr);
        // Down at 45 degrees from 100 up: below the ground after about 141 units.
        CFlyingInstance* instance =
            Shoot("fly/ground.msf", CFlyTarget(D3DXVECTOR3(0.0f, -1000.0f, -900.0f)), D3DXVECTOR3(0.0f, 0.0f, 100.0f));
        ASSERT_NE(instance, nullptr);
        // The ground is about 141 units away. At 1000 units a second and 16.5 ms frames that is
        // roughly 9 steps, so 12 steps are enough.
        Step(12);
        if (withGround) {
            EXPECT_EQ(m_flying.GetInstanceCount(), 0u);
            EXPECT_EQ(m_handler.calls, std::vector<std::string>{"background"});
            EXPECT_EQ(m_effects.GetInstanceCount(), 1u);
            ASSERT_FALSE(ground.queries.empty());
            // Asked at (x, -y) of the projectile's point.
            EXPECT_GT(ground.queries.back().second, 0.0f);
        } else {
            EXPECT_EQ(m_flying.GetInstanceCount(), 1u);
            // A z below 0 shows the projectile went through the level where the ground would have
            // been.
            EXPECT_LT(instance->GetPosition().z, 0.0f);
            EXPECT_TRUE(m_handler.calls.empty());
        }
        // Projectiles and burst effects are both cleared, so the next case counts only its own.
        m_flying.DeleteAllInstances();
        m_effects.ClearInstances();
    }
}

// A placed object of the type tag given, with a collision sphere of radius 50 at y = -300.
class PlacedSphere : public graphicstest::TestObjectInstance {
public:
    // Gives the object one sphere shape whose radius is held in dimensions.x. It also sets
    // TestObjectInstance's bounding sphere to match and then registers in the tree.
    explicit PlacedSphere(uint32_t type) : m_type(type) {
        SCollisionShapeData shape;
        shape.type = SCollisionShapeData::TYPE_SPHERE;
        shape.position = D3DXVECTOR3(0.0f, -300.0f, 0.0f);
        shape.dimensions = D3DXVECTOR3(50.0f, 0.0f, 0.0f);
        m_shapes.push_back(shape);
        UpdateCollisionData(&m_shapes);
        sphereCentre = shape.position;
        sphereRadius = 50.0f;
        RegisterBoundingSphere();
    }
    // The type tag is what decides whether a sphere in the way counts as background.
    uint32_t GetType() const override { return m_type; }

private:
    uint32_t m_type;
    TCollisionShapeDataVector m_shapes;
};

// The same sphere at y = -300 stops a HitOnBackground projectile as a background hit when the
// object has the test object's type. With the actor type it is ignored, and after 30 steps (about
// 495 units) the projectile is past y = -400.
TEST_F(FlyingInstanceTest, APlacedObjectInTheWayIsABackgroundHitButAnActorIsNot) {
    struct Case {
        uint32_t type;
        bool hit;
    };
    for (const Case& c : {Case{graphicstest::TestObjectInstance::kType, true}, Case{CActorInstance::ID, false}}) {
        m_handler.calls.clear();
        PlacedSphere object(c.type);
        // Updated per case, because each case builds a new object.
        m_culling.Update();
        CFlyingInstance* instance = Shoot("fly/ground.msf", CFlyTarget(kFarAhead));
        ASSERT_NE(instance, nullptr);
        Step(30);
        if (c.hit) {
            EXPECT_EQ(m_handler.calls, std::vector<std::string>{"background"});
            EXPECT_EQ(m_flying.GetInstanceCount(), 0u);
        } else {
            EXPECT_TRUE(m_handler.calls.empty());
            EXPECT_LT(instance->GetPosition().y, -400.0f);
        }
        m_flying.DeleteAllInstances();
        m_effects.ClearInstances();
    }
}

// Three steps after the shot there are four attached effects. Only the FlyType 2 one with Distance
// 30 sits off the projectile, 30 units across the flight. FlyTypes 3 and 4, which have no period
// or a zero period, stay on it, and the Type 2 group adds no effect.
TEST_F(FlyingInstanceTest, AttachedEffectsFollowTheProjectileByTheirFlyType) {
    CFlyingInstance* instance = Shoot("fly/attached.msf", CFlyTarget(kFarAhead));
    ASSERT_NE(instance, nullptr);
    Step(3);
    ASSERT_EQ(instance->GetAttachedEffectCount(), 4u);
    const D3DXVECTOR3 position = instance->GetPosition();
    D3DXVECTOR3 heading;
    D3DXVec3Normalize(&heading, &instance->GetVelocity());
    // The offset from the projectile of each attachment: none but the second's 30 units across
    // the flight; the swinging ones without a period stay on it.
    const float offsets[] = {0.0f, 30.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 4; ++i) {
        // Each runs under the id its effect was registered with, however the script spelled it.
        CEffectInstance* effect = m_effects.GetEffectInstance(instance->GetAttachedEffectIndex(i));
        ASSERT_NE(effect, nullptr) << i;
        const D3DXMATRIX& matrix = effect->GetGlobalMatrix();
        const D3DXVECTOR3 offset = D3DXVECTOR3(matrix._41, matrix._42, matrix._43) - position;
        EXPECT_NEAR(D3DXVec3Length(&offset), offsets[i], 1e-3f) << i;
        // A dot product of zero with the heading means any offset lies across the flight, never
        // ahead or behind.
        EXPECT_NEAR(D3DXVec3Dot(&offset, &heading), 0.0f, 1e-3f) << i;
    }
    // Only the first attachment has TailFlag, and after three steps its trail holds four points.
    ASSERT_NE(instance->GetAttachedTrace(0), nullptr);
    EXPECT_EQ(instance->GetAttachedTrace(0)->GetPoints().size(), 4u);
    // The second attachment has no TailFlag, so it has no trail.
    EXPECT_EQ(instance->GetAttachedTrace(1), nullptr);
    // Gone with the projectile.
    m_flying.DeleteAllInstances();
    // The attached effect instances are removed along with the projectile.
    EXPECT_EQ(m_effects.GetInstanceCount(), 0u);
}

// A trail built straight from an attach record, with a tail length of 0.5 s. 90 frames of about
// 16.5 ms come to roughly 1.49 s, well past the length, so old points must be dropped.
TEST_F(FlyingInstanceTest, ATrailKeepsThePointsOfItsLength) {
    SFlyAttachData attach;
    attach.hasTail = true;
    attach.tailLength = 0.5f;
    CFlyTrace* trace = CFlyTrace::New();
    trace->Create(attach);
    for (int frame = 0; frame < 90; ++frame) {
        // The clock advances before each new position, so every point carries a later time.
        m_timer.Advance();
        trace->UpdateNewPosition(D3DXVECTOR3(static_cast<float>(frame), 0.0f, 0.0f));
    }
    const float now = m_timer.GetCurrentSecond();
    const CFlyTrace::TPointQueue& points = trace->GetPoints();
    // About 0.5 s of 16.5 ms frames, newest first.
    EXPECT_GE(points.size(), 30u);
    EXPECT_LE(points.size(), 32u);
    // The newest point is the last position given, frame 89.
    EXPECT_EQ(points.front().position.x, 89.0f);
    // Even the oldest point kept is no more than 0.5 s older than the current time.
    EXPECT_GE(points.back().time + 0.5f, now);
    // Deleted here, before FlyingScene::TearDown destroys the CFlyTrace pool.
    CFlyTrace::Delete(trace);
}

}  // namespace
