// The actor instance: its kind, its reports, its targets, its shake, its root motion, its horse
// and its race binding.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "world/actor/ActorInstance.h"
#include "world/actor/tests/ActorTestSupport.h"

namespace {

using actortest::ActorFilesTest;

const uint32_t kRace = 2;           // a playable race
const uint32_t kPolyRace = 9;       // past the playable races
const uint32_t kBuildingRace = 50;  // a race with attribute data

::testing::AssertionResult Near(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-3f) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

D3DXVECTOR3 PositionOf(const CActorInstance& actor) {
    D3DXVECTOR3 position;
    actor.GetPosition(&position);
    return position;
}

// Where the model is drawn, which a shake moves away from the actor's own position.
const D3DXVECTOR3& DrawnPosition(const CActorInstance& actor) {
    return static_cast<const CGraphicObjectInstance&>(actor).GetPosition();
}

class RecordingHandler : public CActorInstance::IEventHandler {
public:
    void OnSyncing(const CActorInstance::SActorState&) override {}
    void OnWaiting(const CActorInstance::SActorState& state) override { waiting.push_back(state); }
    void OnMoving(const CActorInstance::SActorState& state) override { moving.push_back(state); }
    void OnMove(const CActorInstance::SActorState&) override {}
    void OnStop(const CActorInstance::SActorState&) override {}
    void OnWarp(const CActorInstance::SActorState&) override {}
    void OnSetAffect(uint32_t) override {}
    void OnResetAffect(uint32_t) override {}
    void OnClearAffects() override {}
    void OnAttack(const CActorInstance::SActorState& state, uint32_t motion) override {
        attacks.push_back({state, motion});
    }
    void OnUseSkill(const CActorInstance::SActorState&, uint32_t motion, uint32_t argument) override {
        skills.push_back({motion, argument});
    }
    void OnHit(uint32_t, CActorInstance*, uint32_t) override {}
    void OnChangeShape() override {}

    std::vector<CActorInstance::SActorState> waiting;
    std::vector<CActorInstance::SActorState> moving;
    std::vector<std::pair<CActorInstance::SActorState, uint32_t>> attacks;
    std::vector<std::pair<uint32_t, uint32_t>> skills;
};

// Each iteration creates its own actor, so the type changes in the loop below never carry over
// into the other tests.
TEST(ActorInstanceTest, TypeQueriesAnswerForTheirTypeAlone) {
    CActorInstance actor;
    EXPECT_TRUE(actor.IsPC());
    // A fresh actor has race 0 and is a PC, matching slot 6 of the query table below.
    EXPECT_EQ(actor.GetRace(), 0u);
    // A fresh actor reports this fixed type constant, which is a separate value from the actor
    // type set by SetActorType.
    EXPECT_EQ(actor.GetType(), 0x29A76C24u);

    using Query = bool (CActorInstance::*)() const;
    // The table is indexed by actor type value, so queries[t] must answer true for type t and for
    // no other type. Slot 8 is nullptr because that type has no query here. Type 8 is still set
    // and read back, and its row is skipped.
    const Query queries[] = {&CActorInstance::IsEnemy,    &CActorInstance::IsNPC,   &CActorInstance::IsStone,
                             &CActorInstance::IsWarp,     &CActorInstance::IsDoor,  &CActorInstance::IsBuilding,
                             &CActorInstance::IsPC,       &CActorInstance::IsPoly,  nullptr,
                             &CActorInstance::IsNameless, &CActorInstance::IsObject};
    // For each type 0..10, the loop sets the type and asks every non-null query. Only the query at
    // the same index may answer true. For example, type 6 makes IsPC true and every other query
    // false.
    for (uint32_t type = 0; type < std::size(queries); ++type) {
        actor.SetActorType(type);
        EXPECT_EQ(actor.GetActorType(), type);
        for (uint32_t query = 0; query < std::size(queries); ++query)
            if (queries[query]) {
                EXPECT_EQ((actor.*queries[query])(), query == type) << type << " " << query;
            }
    }
}

TEST(ActorInstanceTest, StateFlagsAndWhatTheyAllow) {
    CActorInstance actor;
    EXPECT_TRUE(actor.CanAct());
    // Stun alone is enough to make the actor stunned, unable to act and resisting movement.
    actor.Stun();
    EXPECT_TRUE(actor.IsStunned());
    EXPECT_FALSE(actor.CanAct());
    EXPECT_TRUE(actor.IsResistingMovement());
    actor.SetFaint(true);
    actor.SetStun(true);
    actor.SetResistFallen(true);
    actor.DisableBodyCollision();
    actor.SetMainActor();
    // ClearStateFlags resets every flag checked below in one call, whichever setter raised it.
    actor.ClearStateFlags();
    EXPECT_TRUE(actor.CanAct());
    EXPECT_FALSE(actor.IsStun());
    EXPECT_FALSE(actor.IsFaint());
    EXPECT_FALSE(actor.IsBodyCollisionDisabled());
    EXPECT_FALSE(actor.IsResistingMovement());

    // A part past the last answers 0 with a line.
    testsupport::ErrorStreamCapture errors;
    // PART_MAX_NUM is one past the last part, 7 per the expected message. The lookup answers 0 and
    // writes an error line naming both numbers, which ErrorStreamCapture collects.
    EXPECT_EQ(actor.GetPartIndex(CRaceData::PART_MAX_NUM), 0u);
    EXPECT_NE(errors.Text().find("CActorInstance::GetPartIndex(dwPartIndex=7/CRaceData::PART_MAX_NUM=7)"),
              std::string::npos);
}

TEST(ActorInstanceTest, PixelPositionsNegateY) {
    CActorInstance actor;
    // Pixel space and world space differ in the sign of y. Pixel (100, 200, 30) is world (100,
    // -200, 30), while both pixel getters give back the values exactly as set.
    actor.SetPixelPosition(D3DXVECTOR3(100.0f, 200.0f, 30.0f));
    EXPECT_TRUE(Near(PositionOf(actor), {100.0f, -200.0f, 30.0f}));
    EXPECT_TRUE(Near(actor.GetPixelPositionRef(), {100.0f, 200.0f, 30.0f}));
    EXPECT_TRUE(Near(actor.GetHitPixelPosition(), {100.0f, 200.0f, 30.0f}));
}

TEST(ActorInstanceTest, MovingReportsTheDestinationAtMostAThousandUnitsAway) {
    struct Case {
        D3DXVECTOR3 from, destination, reported;
    };
    // Each row gives the start, the destination and the point the moving report must carry, capped
    // at 1000 units from the start. The third row is 2000 units along -y, so the report is (100,
    // 100) + 1000·(0, -1) = (100, -900). The last row is about 2828 units away, so y and z each
    // become 1000·√0.5.
    const Case cases[] = {
        {{0, 0, 0}, {500, 0, 0}, {500, 0, 0}},
        {{0, 0, 0}, {2000, 0, 0}, {1000, 0, 0}},
        {{100, 100, 0}, {100, -1900, 0}, {100, -900, 0}},
        {{0, 0, 0}, {600, 800, 0}, {600, 800, 0}},  // exactly 1000: the destination itself
        {{0, 0, 0}, {0, 2000, 2000}, {0, 1000 * std::sqrt(0.5f), 1000 * std::sqrt(0.5f)}},
    };
    for (const Case& c : cases) {
        CActorInstance actor;
        RecordingHandler handler;
        actor.SetEventHandler(&handler);
        actor.SetPixelPosition(c.from);
        actor.SetAdvancingRotation(45.0f);
        actor.SetDestinationPosition3(c.destination);
        // __OnMoving builds the one report from the current position and the destination. It
        // passes the advancing rotation of 45 through unchanged.
        actor.__OnMoving();
        ASSERT_EQ(handler.moving.size(), 1u);
        // The looser 1e-2 tolerance covers the float square roots in the diagonal case.
        EXPECT_TRUE(Near(handler.moving[0].position, c.reported, 1e-2f))
            << c.destination.x << " " << c.destination.y << " " << c.destination.z;
        EXPECT_EQ(handler.moving[0].rotation, 45.0f);
    }
}

TEST(ActorInstanceTest, WrappersCarryTheirRotationAndArguments) {
    CActorInstance actor;
    RecordingHandler handler;
    actor.SetEventHandler(&handler);
    actor.SetPixelPosition(D3DXVECTOR3(10.0f, 20.0f, 0.0f));
    actor.SetAdvancingRotation(30.0f);
    // BlendRotation sets a target of 120 but leaves the advancing rotation at 30. The waiting
    // report therefore carries 30, while the attack report carries the rotation the actor turns
    // to.
    actor.BlendRotation(120.0f, 0.5f);
    actor.__OnWaiting();
    actor.__OnAttack(MOTION_NORMAL_ATTACK);
    // The two trailing arguments are folded into the single reported argument. (2, true) gives
    // 0x12 and (0, false) gives 0, and the motion index passes through as given.
    actor.__OnUseSkill(5, 2, true);
    actor.__OnUseSkill(6, 0, false);
    ASSERT_EQ(handler.waiting.size(), 1u);
    EXPECT_TRUE(Near(handler.waiting[0].position, {10.0f, 20.0f, 0.0f}));
    EXPECT_EQ(handler.waiting[0].rotation, 30.0f);
    ASSERT_EQ(handler.attacks.size(), 1u);
    EXPECT_EQ(handler.attacks[0].first.rotation, 120.0f);  // where the attack turns to
    EXPECT_EQ(handler.attacks[0].second, static_cast<uint32_t>(MOTION_NORMAL_ATTACK));
    EXPECT_EQ(handler.skills, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 0x12}, {6, 0}}));

    // Without a handler the reports go nowhere.
    actor.SetEventHandler(nullptr);
    actor.__OnMoving();
    actor.__OnStop();
}

TEST(ActorInstanceTest, AddFlyTargetFillsTheCurrentTargetFirst) {
    CActorInstance shooter, victim;
    victim.SetPixelPosition(D3DXVECTOR3(50.0f, 0.0f, 0.0f));
    // With no current target, the first added target becomes the current one, so its position is
    // readable at once.
    shooter.AddFlyTarget(CFlyTarget(D3DXVECTOR3(1.0f, 2.0f, 3.0f)));
    D3DXVECTOR3 position;
    shooter.GetFlyTargetPosition(&position);
    EXPECT_TRUE(Near(position, {1.0f, 2.0f, 3.0f}));
    EXPECT_FALSE(shooter.IsFlyTargetObject());
    // A second target only queues behind the current point, yet the victim already counts it. The
    // count therefore includes queued references.
    shooter.AddFlyTarget(CFlyTarget(&victim));
    EXPECT_FALSE(shooter.IsFlyTargetObject());  // queued behind the current one
    EXPECT_EQ(victim.GetFlyTargetCount(), 1u);
    // ClearFlyTarget drops both the current and the queued targets, which brings the victim's
    // count back to 0. The target position then reads as the origin.
    shooter.ClearFlyTarget();
    EXPECT_EQ(victim.GetFlyTargetCount(), 0u);
    shooter.GetFlyTargetPosition(&position);
    EXPECT_TRUE(Near(position, {0.0f, 0.0f, 0.0f}));

    // SetFlyTarget replaces the current target directly, so the victim is an object target
    // immediately.
    shooter.SetFlyTarget(CFlyTarget(&victim));
    EXPECT_TRUE(shooter.IsFlyTargetObject());
    EXPECT_EQ(victim.GetFlyTargetCount(), 1u);
}

TEST_F(ActorFilesTest, TargetsOfADestroyedActorKeepItsLastPoint) {
    RegisterRace(kRace);
    auto victim = std::make_unique<CActorInstance>();
    Dress(*victim, kRace);
    victim->SetPixelPosition(D3DXVECTOR3(300.0f, 400.0f, 0.0f));
    // One frame places the model, so the victim's fly-target point comes from its transform.
    Frame(*victim);

    CFlyTarget target(victim.get());
    // A target on an actor reads that actor's own fly-target point. The world y is near -400
    // because the pixel y of 400 is negated.
    const D3DXVECTOR3 last = target.GetFlyTargetPosition();
    D3DXVECTOR3 centre;
    victim->GetFlyTargetPosition(centre);
    EXPECT_TRUE(Near(last, centre));
    EXPECT_NEAR(last.x, 300.0f, 1.0f);
    EXPECT_NEAR(last.y, -400.0f, 1.0f);

    // The shooter's current target and a queue long enough to grow several times.
    CActorInstance shooter;
    // The first add becomes the shooter's current target and the other 199 queue. Together with
    // the local target, that makes 201 references for the victim to count.
    for (int i = 0; i < 200; ++i) shooter.AddFlyTarget(CFlyTarget(victim.get()));
    EXPECT_EQ(victim->GetFlyTargetCount(), 201u);

    // Destroy detaches every target pointing at the victim. Each one becomes a position target
    // holding the last point it read, so the local target still answers that point and the shooter
    // no longer has an object target.
    victim->Destroy();
    EXPECT_EQ(victim->GetFlyTargetCount(), 0u);
    EXPECT_FALSE(target.IsObject());
    EXPECT_TRUE(target.IsPosition());
    EXPECT_TRUE(Near(target.GetFlyTargetPosition(), last));
    EXPECT_FALSE(shooter.IsFlyTargetObject());

    // The victim is gone for good: nothing may reach back into it.
    victim->AddFlyTarget(CFlyTarget(D3DXVECTOR3(0.0f, 0.0f, 0.0f)));
    CFlyTarget again(victim.get());
    shooter.AddFlyTarget(again);
    victim.reset();
    EXPECT_FALSE(again.IsObject());
    shooter.ClearFlyTarget();
}

TEST_F(ActorFilesTest, AShakeMovesTheDrawnModelAtMostNineUnitsThenStops) {
    RegisterRace(kRace);
    CActorInstance actor;
    Dress(actor, kRace);
    const D3DXVECTOR3 place(1000.0f, -2000.0f, 50.0f);
    // The pixel y is negated, so the world place is (1000, -2000, 50).
    actor.SetPixelPosition(D3DXVECTOR3(place.x, -place.y, place.z));
    // The shake lasts 100 ms. Six frames of 16 ms each fall inside that window.
    actor.Shake(100);
    int moved = 0;
    for (int frame = 0; frame < 6; ++frame) {  // 96 ms of the 100
        Frame(actor);
        // The offset is between the drawn model and the actor's place. Each axis stays within 9
        // units, and x is always a whole number.
        const D3DXVECTOR3 offset = DrawnPosition(actor) - place;
        EXPECT_LE(std::fabs(offset.x), 9.0f);
        EXPECT_LE(std::fabs(offset.y), 9.0f);
        EXPECT_LE(std::fabs(offset.z), 9.0f);
        EXPECT_EQ(offset.x, std::floor(offset.x));
        // An offset can come out zero on a frame, so only four moved frames out of six are
        // demanded.
        if (offset != D3DXVECTOR3(0.0f, 0.0f, 0.0f)) ++moved;
        // The actor's own position never moves. The transform's translation row (_41, _42, _43)
        // follows the drawn position, so the shake exists only in drawing.
        EXPECT_TRUE(Near(PositionOf(actor), place));
        EXPECT_TRUE(Near(D3DXVECTOR3(actor.GetTransform()._41, actor.GetTransform()._42, actor.GetTransform()._43),
                         DrawnPosition(actor)));
    }
    EXPECT_GE(moved, 4);
    // Frames seven to nine fall past the 100 ms, and the model must be exactly back in place.
    for (int frame = 0; frame < 3; ++frame) {
        Frame(actor);
        EXPECT_TRUE(Near(DrawnPosition(actor), place));
    }
}

TEST_F(ActorFilesTest, TheRunMovesAlongTheAdvancingRotationAndTheWaitDoesNot) {
    RegisterRace(kRace);
    CActorInstance actor;
    Dress(actor, kRace);
    // The test peer starts the run directly. Its root motion then moves the actor on every Frame.
    CActorInstanceTestPeer::Play(actor, MOTION_RUN);

    // Facing -y but advancing along +x: the run goes along +x.
    actor.SetRotation(0.0f);
    // Rotation 0 faces -y, but the advancing rotation alone decides where the run goes. At 90
    // degrees x grows and y stays at 0.
    actor.SetAdvancingRotation(90.0f);
    for (int frame = 0; frame < 10; ++frame) Frame(actor);
    EXPECT_GT(PositionOf(actor).x, 5.0f);
    EXPECT_NEAR(PositionOf(actor).y, 0.0f, 1e-3f);

    // A blend from 90 back to 0 carries the advancing rotation with it, frame by frame.
    actor.SetRotation(90.0f);
    // The blend runs from 90 to 0 over 0.5 s. Each frame's step must point along (sin r, -cos r)
    // for the advancing rotation r at that frame: (1, 0, 0) at 90 and (0, -1, 0) at 0.
    actor.BlendRotation(0.0f, 0.5f);

    float travelled = 0.0f;
    int frames = 0;
    for (; frames < 45; ++frames) {
        const D3DXVECTOR3 before = PositionOf(actor);
        Frame(actor);
        const D3DXVECTOR3 step = PositionOf(actor) - before;
        const float length = D3DXVec3Length(&step);
        // Frames without movement are skipped, so the loop never divides by a zero length.
        if (length == 0.0f) continue;
        travelled += length;
        // The model runs along its -y; the advancing rotation turns that (0 faces -y, 90 +x).
        const float radians = actor.GetAdvancingRotation() * 0.017453292f;
        EXPECT_TRUE(Near(step / length, {std::sin(radians), -std::cos(radians), 0.0f}, 1e-3f))
            << frames << " at " << actor.GetAdvancingRotation();
    }
    EXPECT_LT(actor.GetAdvancingRotation(), 10.0f);  // it turned on the way
    // 100 units a second over about 0.7 s.
    EXPECT_NEAR(travelled, 100.0f * frames * 0.0165f, 15.0f);

    // The wait's file moves its root just as far, but a waiting actor stays.
    CActorInstanceTestPeer::Play(actor, MOTION_WAIT);
    const D3DXVECTOR3 standing = PositionOf(actor);
    for (int frame = 0; frame < 20; ++frame) Frame(actor);
    EXPECT_TRUE(Near(PositionOf(actor), standing));
    EXPECT_FALSE(actor.IsMoving());
}

TEST_F(ActorFilesTest, ARiderFollowsItsHorse) {
    RegisterRace(kRace);
    CActorInstance rider, horse;
    Dress(rider, kRace);
    Dress(horse, kRace);
    rider.SetPixelPosition(D3DXVECTOR3(500.0f, 500.0f, 0.0f));
    rider.SetRotation(90.0f);
    // SetMount copies the rider's place, rotation and advancing rotation to the horse. Pixel (500,
    // 500) becomes world (500, -500) for the horse.
    rider.SetMount(&horse);
    EXPECT_TRUE(Near(PositionOf(horse), {500.0f, -500.0f, 0.0f}));
    EXPECT_EQ(horse.GetRotation(), 90.0f);
    EXPECT_EQ(horse.GetAdvancingRotation(), 90.0f);

    // The rider waits; the horse runs, turned the way the rider faces, and carries it along.
    CActorInstanceTestPeer::Play(rider, MOTION_WAIT);
    // Only the rider is stepped, yet the horse's run advances. Stepping the rider steps its horse,
    // and the rider takes the horse's position each frame.
    CActorInstanceTestPeer::Play(horse, MOTION_RUN);
    for (int frame = 0; frame < 30; ++frame) {
        Frame(rider);
        EXPECT_TRUE(Near(PositionOf(rider), PositionOf(horse))) << frame;
    }
    // A rotation of 90 runs along +x, so x passes 530 while y keeps -500.
    EXPECT_GT(PositionOf(horse).x, 530.0f);
    EXPECT_NEAR(PositionOf(horse).y, -500.0f, 1e-2f);

    // Movement asked of the rider goes to the horse; a block stops the horse.
    rider.GetMovementVectorRef() = D3DXVECTOR3(0.0f, 10.0f, 0.0f);
    EXPECT_TRUE(Near(CActorInstanceTestPeer::FrameMovement(horse), {0.0f, 10.0f, 0.0f}));
    EXPECT_TRUE(rider.IsMoving());
    rider.BlockMovement();
    EXPECT_FALSE(rider.IsMoving());

    // Setting the rider's place moves the horse first.
    rider.SetPixelPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Near(PositionOf(horse), {0.0f, 0.0f, 0.0f}));
    // The test unmounts before the locals end, because the horse, declared last, is destroyed
    // before the rider.
    rider.SetMount(nullptr);
}

TEST_F(ActorFilesTest, BindingARaceRegistersItsMotionsAndReservesParts) {
    RegisterRace(kRace);
    RegisterRace(kPolyRace);
    CActorInstance player;
    ASSERT_TRUE(player.SetRace(kRace));
    EXPECT_EQ(player.GetRace(), kRace);
    // A PC gets one model slot per part, PART_MAX_NUM in all, while the enemy below gets a single
    // slot.
    EXPECT_EQ(player.GetModelInstanceCount(), CRaceData::PART_MAX_NUM);
    EXPECT_TRUE(player.IsMotionRegistered(CRaceData::MakeMotionKey(MOTION_MODE_GENERAL, MOTION_RUN, 0)));
    EXPECT_TRUE(player.IsMotionRegistered(CRaceData::MakeMotionKey(MOTION_MODE_GENERAL, MOTION_WAIT, 0)));
    EXPECT_FALSE(player.IsPoly());

    CActorInstance monster;
    monster.SetActorType(CActorInstance::INSTANCE_TYPE_ENEMY);
    ASSERT_TRUE(monster.SetRace(kRace));
    EXPECT_EQ(monster.GetModelInstanceCount(), 1u);

    // A player of a race past the playable ones is a transformation.
    ASSERT_TRUE(player.SetRace(kPolyRace));
    EXPECT_TRUE(player.IsPoly());

    // An unknown race leaves the actor without one.
    EXPECT_FALSE(player.SetRace(4321));
    EXPECT_EQ(player.GetRace(), 0u);
}

// Binding a race again gave its attribute instance back only with Destroy: the old one leaked,
// and stayed the height instance.
TEST_F(ActorFilesTest, BindingARaceAgainGivesTheOldAttributeInstanceBack) {
    // The building race is read from its own folder, and binding it creates an attribute instance.
    RegisterRace(kBuildingRace, actortest::kBuildingFolder);
    CActorInstance building;
    building.SetActorType(CActorInstance::INSTANCE_TYPE_BUILDING);
    Dress(building, kBuildingRace);
    // The peer reads the actor's own attribute pointer. This is separate from the one the graphic
    // object gives through GetAttributeInstance.
    CAttributeInstance* first = CActorInstanceTestPeer::AttributeInstance(building);
    ASSERT_NE(first, nullptr);
    Frame(building);
    // After one frame, the graphic object holds that same instance.
    EXPECT_EQ(building.GetAttributeInstance(), first);  // placed as the height instance
    float height = 0.0f;
    EXPECT_FALSE(building.GetObjectHeight(0.0f, 0.0f, &height));  // actors add no ground height

    ASSERT_TRUE(building.SetRace(kBuildingRace));
    EXPECT_NE(building.GetAttributeInstance(), first);  // not held by the graphic object any more
    // The pool hands out the instance given back last: the old one came back before the new.
    EXPECT_EQ(CActorInstanceTestPeer::AttributeInstance(building), first);

    // Destroy hands the instance back and clears the actor's pointer. The next New returns first,
    // and Delete gives it back again.
    building.Destroy();
    EXPECT_EQ(CActorInstanceTestPeer::AttributeInstance(building), nullptr);
    CAttributeInstance* reused = CAttributeInstance::New();
    EXPECT_EQ(reused, first);
    CAttributeInstance::Delete(reused);
}

TEST_F(ActorFilesTest, DestroyReturnsTheActorToAFreshOne) {
    RegisterRace(kRace);
    CActorInstance actor;
    actor.SetActorType(CActorInstance::INSTANCE_TYPE_NPC);
    Dress(actor, kRace);
    actor.SetVirtualID(77);
    actor.SetPixelPosition(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    actor.SetRotation(45.0f);
    actor.SetAttackerVID(5);
    // A long shake with one frame leaves the actor mid-shake when Destroy runs.
    actor.Shake(1000);
    Frame(actor);
    // Destroy must undo everything set above: type, race, virtual ID, rotation, handler, position,
    // model slots and registered motions.
    actor.Destroy();
    EXPECT_TRUE(actor.IsPC());
    EXPECT_EQ(actor.GetRace(), 0u);
    EXPECT_EQ(actor.GetVirtualID(), 0u);
    EXPECT_EQ(actor.GetRotation(), 0.0f);
    EXPECT_EQ(actor.GetEventHandler(), nullptr);
    EXPECT_TRUE(Near(PositionOf(actor), {0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(actor.GetModelInstanceCount(), 0u);
    EXPECT_FALSE(actor.IsMotionRegistered(CRaceData::MakeMotionKey(MOTION_MODE_GENERAL, MOTION_RUN, 0)));

    // Reused: bound again it plays as before.
    Dress(actor, kRace);
    CActorInstanceTestPeer::Play(actor, MOTION_RUN);
    for (int frame = 0; frame < 10; ++frame) Frame(actor);
    EXPECT_LT(PositionOf(actor).y, -5.0f);
}

TEST_F(ActorFilesTest, RotationBlendsTakeTheShorterArcFrameByFrame) {
    RegisterRace(kRace);
    // 350 -> 10 runs up through 360; 10 -> 350 runs down through 0, from 370.
    struct Case {
        float from, to, start;
        bool rising;
    };
    // Every frame of the blend must stay within [350, 370], so the turn never sweeps the long way
    // round. Each value must move in one direction only until the rotation reaches the target
    // exactly.
    const Case cases[] = {{350.0f, 10.0f, 350.0f, true}, {10.0f, 350.0f, 370.0f, false}};
    for (const Case& c : cases) {
        CActorInstance rider, horse;
        Dress(rider, kRace);
        Dress(horse, kRace);
        rider.SetRotation(c.from);
        rider.SetMount(&horse);
        // The blend takes 0.25 s, well within the 20 frames.
        rider.BlendRotation(c.to, 0.25f);
        float previous = c.start;
        for (int frame = 0; frame < 20; ++frame) {
            Frame(rider);
            const float now = rider.GetRotation();
            if (now == c.to) break;  // the blend is over
            EXPECT_GE(now, 350.0f) << c.from << " frame " << frame;
            EXPECT_LE(now, 370.0f) << c.from << " frame " << frame;
            if (c.rising)
                EXPECT_GE(now, previous) << frame;
            else
                EXPECT_LE(now, previous) << frame;
            previous = now;
            // During the blend, the advancing rotation follows the rotation, and the horse copies
            // it.
            EXPECT_EQ(rider.GetAdvancingRotation(), now);
            EXPECT_EQ(horse.GetRotation(), now);  // the horse turns with its rider
        }
        // Twenty more frames settle the blend. The rider's rotation, the target and the horse then
        // hold the exact target value, e.g. 10 rather than 370.
        for (int frame = 0; frame < 20; ++frame) Frame(rider);
        EXPECT_EQ(rider.GetRotation(), c.to);
        EXPECT_EQ(rider.GetTargetRotation(), c.to);
        EXPECT_EQ(horse.GetRotation(), c.to);
    }
}

TEST_F(ActorFilesTest, TheModelTurnsWithTheRotationAndItsTilts) {
    RegisterRace(kRace);
    CActorInstance actor;
    Dress(actor, kRace);
    actor.SetRotation(90.0f);
    Frame(actor);
    EXPECT_EQ(actor.CGraphicObjectInstance::GetRotation(), 90.0f);
    // At 90 degrees the first row maps x onto y: _11 is cos 90 = 0 and _12 is sin 90 = 1.
    EXPECT_NEAR(actor.GetTransform()._11, 0.0f, 1e-5f);  // x turned onto y
    EXPECT_NEAR(actor.GetTransform()._12, 1.0f, 1e-5f);

    // Yaw and pitch are stored apart from the base rotation, which stays at 90.
    actor.SetXYRotation(10.0f, 20.0f);
    Frame(actor);
    EXPECT_EQ(actor.GetYaw(), 10.0f);
    EXPECT_EQ(actor.GetPitch(), 20.0f);
    EXPECT_EQ(actor.CGraphicObjectInstance::GetRotation(), 90.0f);

    // Looking at a point blends there over 0.3 s.
    actor.SetXYRotation(0.0f, 0.0f);
    actor.SetPixelPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // From the origin, (0, -100) lies straight along -y, which is rotation 0, and it becomes the
    // target at once. Twenty-five frames outlast the blend.
    actor.LookAt(0.0f, -100.0f);
    EXPECT_EQ(actor.GetTargetRotation(), 0.0f);
    for (int frame = 0; frame < 25; ++frame) Frame(actor);
    EXPECT_EQ(actor.GetRotation(), 0.0f);
}

TEST_F(ActorFilesTest, TheTargetStaysWhileTheMotionUsesIt) {
    CActorInstance actor;
    // With no motion data bound, the answer is false.
    EXPECT_FALSE(actor.CanChangeTarget());  // no motion data yet
    struct Case {
        const char* script;
        bool canChange;
    };
    // Each script is loaded into fresh motion data and bound through the peer. The answer comes
    // from the script's contents: warp.msa keeps the target and show.msa lets it change.
    const Case cases[] = {{"warp.msa", false}, {"show.msa", true}};
    for (const Case& c : cases) {
        CRaceMotionData* data = CRaceMotionData::New();
        ASSERT_TRUE(data->LoadMotionData((std::string(actortest::kFolder) + c.script).c_str())) << c.script;
        CActorInstanceTestPeer::BindMotionData(actor, data);
        EXPECT_EQ(actor.CanChangeTarget(), c.canChange) << c.script;
        // The data is unbound before Delete, so the actor never holds deleted motion data.
        CActorInstanceTestPeer::BindMotionData(actor, nullptr);
        CRaceMotionData::Delete(data);
    }
}

}  // namespace
