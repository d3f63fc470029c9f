// The motion state machine: refusals, endings, variants, loops with projectile targets, faints,
// speeds and the frame step.
#include <gtest/gtest.h>

#include "engine/base/Random.h"
#include "world/actor/tests/ActorMotionTestSupport.h"

namespace {

using actortest::ActorTest;
using Access = ActorMotionTestAccess;

// Something a projectile aims at, standing at a fixed point.
class CFixedTarget : public IFlyTargetableObject {
public:
    // The target reports (m_x, 0, 0), so the looping-shot test can tell targets apart by x alone.
    explicit CFixedTarget(float x) : m_x(x) {}
    void GetFlyTargetPosition(D3DXVECTOR3& position) override { position = D3DXVECTOR3(m_x, 0.0f, 0.0f); }
    // Does nothing, because the tests only read the target's position.
    void OnShootDamage() override {}

private:
    float m_x;
};

// Once dead, an actor accepts only the damage-flying and dead motions. Every other motion is
// refused and leaves the current one in place.
TEST_F(ActorTest, DeadActorsTakeOnlyDamageFlyingAndDeathMotions) {
    auto actor = MakeActor();
    actor->Die();
    ASSERT_TRUE(actor->IsDead());
    EXPECT_EQ(Index(*actor), MOTION_DEAD);

    struct Case {
        uint16_t motion;
        bool accepted;
    } cases[] = {{MOTION_DAMAGE_FLYING, true}, {MOTION_DAMAGE_FLYING_BACK, true},
                 {MOTION_DEAD, true},          {MOTION_DEAD_BACK, true},
                 {MOTION_WAIT, false},         {MOTION_STAND_UP, false},
                 {MOTION_NORMAL_ATTACK, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(actor->InterceptOnceMotion(c.motion), c.accepted) << c.motion;
        if (c.accepted) {
            EXPECT_EQ(Index(*actor), c.motion);
        }
    }
}

TEST_F(ActorTest, ARunningMonsterKeepsRunningWhenHitButTheMainActorShowsTheDamage) {
    NRaceData::SAttackData damage;
    damage.hittingType = 2;
    auto attacker = MakeActor(CActorInstance::INSTANCE_TYPE_PLAYER);

    auto monster = MakeActor();
    ASSERT_TRUE(monster->SetLoopMotion(MOTION_RUN));
    Access::Hit(*attacker, damage, *monster);
    EXPECT_EQ(Index(*monster), MOTION_RUN);
    EXPECT_NE(Access::ShakeUntil(*monster), 0u);  // it still shakes

    auto player = MakeActor(CActorInstance::INSTANCE_TYPE_PLAYER);
    player->SetMainActor();
    ASSERT_TRUE(player->SetLoopMotion(MOTION_RUN));
    // The stop count is read before the hit, so the check below sees exactly one new stop.
    const int stops = m_events.stops;
    Access::Hit(*attacker, damage, *player);
    // The check allows either damage motion, since it does not depend on which side the hit comes
    // from.
    EXPECT_TRUE(Index(*player) == MOTION_DAMAGE || Index(*player) == MOTION_DAMAGE_BACK);
    EXPECT_EQ(m_events.stops, stops + 1);  // leaving the run reports a stop
}

// Every case starts at clock 5 with a motion one second long. Holding motions stay on their last
// frame, while the others hand over to a looping wait.
TEST_F(ActorTest, OnceMotionsFallBackToWaitOrHoldTheirLastFrame) {
    struct Case {
        uint16_t motion;
        bool holds;
    } cases[] = {{MOTION_DAMAGE, false},
                 {MOTION_STAND_UP, false},
                 {MOTION_DAMAGE_FLYING, true},
                 {MOTION_DAMAGE_FLYING_BACK, true},
                 {MOTION_DEAD, true},
                 {MOTION_INTRO_SELECTED, true},
                 {MOTION_INTRO_NOT_SELECTED, true},
                 {MOTION_NORMAL_ATTACK, false}};
    for (const Case& c : cases) {
        auto actor = MakeActor();
        actor->SetLocalTime(5.0f);
        ASSERT_TRUE(actor->InterceptOnceMotion(c.motion));
        const float end = Access::Playing(*actor).endTime;
        EXPECT_FLOAT_EQ(end, 6.0f);
        UpdateAt(*actor, 5.99f);
        EXPECT_EQ(Index(*actor), c.motion);
        UpdateAt(*actor, 6.01f);
        if (c.holds) {
            EXPECT_EQ(Index(*actor), c.motion) << c.motion;
            // A holding motion that reaches its end pushes its end time 3 s further and stays on.
            // At 8.9 s it is still playing.
            EXPECT_FLOAT_EQ(Access::Playing(*actor).endTime, end + 3.0f) << c.motion;
            UpdateAt(*actor, 8.9f);
            EXPECT_EQ(Index(*actor), c.motion) << c.motion;
        } else {
            EXPECT_EQ(Index(*actor), MOTION_WAIT) << c.motion;
            EXPECT_EQ(Access::Playing(*actor).loopType, CActorInstance::LOOP_TYPE_LOOP) << c.motion;
        }
    }
}

TEST_F(ActorTest, AWaitLoopReservesTheNextWaitCycle) {
    auto actor = MakeActor();
    EXPECT_TRUE(Access::Queue(*actor).empty());
    // A loop's end time is 0: past it the next wait is queued with a half-second blend.
    UpdateAt(*actor, 0.5f);
    ASSERT_EQ(Access::Queue(*actor).size(), 0u);  // the step above started the queued one at once
    EXPECT_EQ(Index(*actor), MOTION_WAIT);
    // The new wait cycle starts at the clock of the update that queued it.
    EXPECT_FLOAT_EQ(Access::Playing(*actor).startTime, 0.5f);
}

TEST_F(ActorTest, VariantsSplitByTheirPercentagesAndTheRestPlaysTheKeyAsAsked) {
    struct Case {
        uint16_t motion;
        double firstShare;  // variant 0
    } cases[] = {{MOTION_CLAP, 0.30}, {MOTION_CHEERS_1, 0.60}};
    for (const Case& c : cases) {
        // A fixed seed makes the 4000 draws repeatable, so the 0.03 tolerance is checked against
        // the same sequence every run.
        SetRandomSeed(12345);
        auto actor = MakeActor();
        constexpr int kStarts = 4000;
        int first = 0;
        for (int i = 0; i < kStarts; ++i) {
            ASSERT_TRUE(actor->InterceptOnceMotion(c.motion));
            const uint32_t variant = Access::Playing(*actor).motionKey & 0xFF;
            // Each of these motions has exactly two variants, 0 and 1.
            ASSERT_LE(variant, 1u);
            if (variant == 0) ++first;
        }
        // Variant 0 takes about 30% of clap starts and about 60% of cheers starts, within 3
        // percentage points.
        EXPECT_NEAR(static_cast<double>(first) / kStarts, c.firstShare, 0.03) << c.motion;
    }
}

TEST_F(ActorTest, ALoopingShotRunsItsLoopOncePerQueuedTargetAndRestoresTheFirst) {
    CFixedTarget targets[] = {CFixedTarget(1.0f), CFixedTarget(2.0f), CFixedTarget(3.0f), CFixedTarget(4.0f)};
    auto actor = MakeActor();
    // Four targets at x = 1, 2, 3, 4 are queued in this order before the skill starts.
    for (CFixedTarget& target : targets) actor->AddFlyTarget(CFlyTarget(&target));
    ASSERT_TRUE(actor->InterceptOnceMotion(MOTION_SKILL));

    // Watch the targets the loop section walks through.
    std::vector<float> aimed;
    int jumps = 0;
    float lastClock = 0.0f;
    float clock = 0.0f;
    // The loop steps at 60 frames per second until the skill ends, capped at 600 frames (10 s).
    for (int frame = 0; frame < 600 && Index(*actor) == MOTION_SKILL; ++frame) {
        clock = actor->GetLocalTime() + 1.0f / 60.0f;
        UpdateAt(*actor, clock);
        // A local clock below the one just set means the update jumped back to the loop start.
        if (actor->GetLocalTime() < clock) ++jumps;  // the clock went back to the loop start
        lastClock = actor->GetLocalTime();
        D3DXVECTOR3 target;
        actor->GetFlyTargetPosition(&target);
        // Records a target only when it changes, so each target shows up once per pass.
        if (aimed.empty() || aimed.back() != target.x) aimed.push_back(target.x);
    }
    // Three jumps for four targets: the first pass aims at target 1 and each jump moves to the
    // next one. After the last pass the first target is restored, and the skill ends in wait past
    // 1 s.
    EXPECT_EQ(jumps, 3);
    EXPECT_EQ(aimed, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 1.0f}));
    EXPECT_EQ(Index(*actor), MOTION_WAIT);
    EXPECT_GT(lastClock, 1.0f);
}

TEST_F(ActorTest, AFaintKeepsTheKnockedDownActorDownAtLeastASecondLonger) {
    auto actor = MakeActor();
    ASSERT_TRUE(actor->InterceptOnceMotion(MOTION_DAMAGE_FLYING));
    ASSERT_TRUE(actor->PushOnceMotion(MOTION_STAND_UP));
    ASSERT_TRUE(actor->PushLoopMotion(MOTION_WAIT));
    // The stand-up is planned at 0.9 s, when the damage-flying motion ends.
    const float planned = Access::Queue(*actor).front().startTime;
    EXPECT_FLOAT_EQ(planned, 0.9f);

    actor->SetFaint(true);
    // While the faint lasts, the actor is still down at 3 s and both queued motions are kept.
    RunUntil(*actor, 3.0f);
    EXPECT_EQ(Index(*actor), MOTION_DAMAGE_FLYING);
    ASSERT_EQ(Access::Queue(*actor).size(), 2u);

    actor->SetFaint(false);
    float stoodUp = 0.0f;
    // Steps one frame at a time until the stand-up starts, with a 10 s bound on the loop.
    while (Index(*actor) != MOTION_STAND_UP && actor->GetLocalTime() < 10.0f) {
        UpdateAt(*actor, actor->GetLocalTime() + 1.0f / 60.0f);
        stoodUp = actor->GetLocalTime();
    }
    EXPECT_EQ(Index(*actor), MOTION_STAND_UP);
    // The stand-up comes at least a second after its planned 0.9 s and at most one frame after 4
    // s, which is one second after the faint ended at 3 s.
    EXPECT_GE(stoodUp, planned + 1.0f);
    EXPECT_LE(stoodUp, 4.0f + 1.0f / 60.0f);  // no later than a second after the faint ended
}

TEST_F(ActorTest, ADeadActorDropsItsReservedStandUp) {
    auto actor = MakeActor();
    ASSERT_TRUE(actor->InterceptOnceMotion(MOTION_DAMAGE_FLYING));
    ASSERT_TRUE(actor->PushOnceMotion(MOTION_STAND_UP));
    ASSERT_TRUE(actor->PushLoopMotion(MOTION_WAIT));
    actor->Die();  // knocked down: stays down
    EXPECT_EQ(Index(*actor), MOTION_DAMAGE_FLYING);
    RunUntil(*actor, 2.0f);
    EXPECT_EQ(Index(*actor), MOTION_DAMAGE_FLYING);
    // Death empties the queue, so neither the stand-up nor the wait behind it ever plays.
    EXPECT_TRUE(Access::Queue(*actor).empty());
}

TEST_F(ActorTest, SetMoveSpeedRestartsTheRunOnlyForANewSpeed) {
    auto actor = MakeActor();
    actor->SetLocalTime(1.0f);
    ASSERT_TRUE(actor->SetLoopMotion(MOTION_RUN, 0.15f, 1.0f));
    actor->SetLocalTime(2.0f);

    // A speed equal to the current one changes nothing: the run keeps its start time of 1.0.
    actor->SetMoveSpeed(1.0f);
    EXPECT_FLOAT_EQ(Access::Playing(*actor).startTime, 1.0f);

    // A different speed restarts the run at the current clock of 2.0 with the new ratio.
    actor->SetMoveSpeed(1.5f);
    EXPECT_EQ(Index(*actor), MOTION_RUN);
    EXPECT_FLOAT_EQ(Access::Playing(*actor).startTime, 2.0f);
    EXPECT_FLOAT_EQ(Access::Playing(*actor).speedRatio, 1.5f);

    // Standing, a new speed is only stored; the next run uses it.
    actor->Stop();
    actor->SetMoveSpeed(2.0f);
    EXPECT_EQ(Index(*actor), MOTION_WAIT);
    // Switching walk and run mode while standing does not start a run.
    actor->SetWalkMode();
    actor->SetRunMode();
    EXPECT_EQ(Index(*actor), MOTION_WAIT);
}

TEST_F(ActorTest, ASpeedOfZeroIsTimedAsNormalSpeedAndEndsInWait) {
    // A server speed past its range arrives as a ratio of 0.
    for (float speed : {0.0f, -1.0f}) {
        auto actor = MakeActor();
        actor->SetLocalTime(10.0f);
        ASSERT_TRUE(actor->InterceptOnceMotion(MOTION_NORMAL_ATTACK, 0.1f, 0, speed));
        // A ratio of 0 or below is timed like 1.0, so the one-second motion ends at 11 s and has
        // 60 frames.
        EXPECT_FLOAT_EQ(Access::Playing(*actor).endTime, 11.0f);
        EXPECT_EQ(Access::Playing(*actor).frameCount, 60u);
        EXPECT_FALSE(actor->CanMove());
        RunUntil(*actor, 11.1f);
        EXPECT_EQ(Index(*actor), MOTION_WAIT) << speed;
        EXPECT_TRUE(actor->CanMove()) << speed;
    }
}

TEST_F(ActorTest, FastSpeedsShortenTheMotionAndItsFrameCount) {
    auto actor = MakeActor();
    // Doubling the speed halves the one-second motion to 0.5 s and 30 frames.
    ASSERT_TRUE(actor->InterceptOnceMotion(MOTION_DAMAGE, 0.1f, 0, 2.0f));
    EXPECT_FLOAT_EQ(Access::Playing(*actor).endTime, 0.5f);
    EXPECT_EQ(Access::Playing(*actor).frameCount, 30u);
    // A loop's frames count over the motion's own length.
    ASSERT_TRUE(actor->SetLoopMotion(MOTION_RUN, 0.1f, 2.0f));
    EXPECT_EQ(Access::Playing(*actor).frameCount, 60u);
    EXPECT_FLOAT_EQ(Access::Playing(*actor).endTime, 0.0f);
}

TEST_F(ActorTest, AttacksCatchUpEveryFrameWhileOtherMotionsStepOnce) {
    auto attacker = MakeActor();
    ASSERT_TRUE(attacker->InterceptOnceMotion(MOTION_NORMAL_ATTACK));
    auto damaged = MakeActor();
    ASSERT_TRUE(damaged->InterceptOnceMotion(MOTION_DAMAGE));
    for (float clock : {0.2f, 0.4f, 0.6f, 0.8f}) {
        UpdateAt(*attacker, clock);
        UpdateAt(*damaged, clock);
        // The attacker's frame counter follows its clock at 60 frames per second: 12, 24, 36 and
        // 48 after the four updates.
        EXPECT_EQ(Access::Playing(*attacker).frameCounter, static_cast<uint32_t>(clock * 60.0f)) << clock;
    }
    // The damage motion advances one frame per update however far the clock jumps, so it reaches 4
    // after four updates.
    EXPECT_EQ(Access::Playing(*damaged).frameCounter, 4u);
}

TEST_F(ActorTest, MotionsOfAnotherRaceOrModeAreRefusedWithTheirLines) {
    // An actor without race data refuses all three ways of starting a motion and logs the missing
    // race data.
    CActorInstance bare;
    EXPECT_FALSE(bare.InterceptOnceMotion(MOTION_WAIT));
    EXPECT_FALSE(bare.SetLoopMotion(MOTION_WAIT));
    EXPECT_FALSE(bare.PushOnceMotion(MOTION_WAIT));
    EXPECT_NE(m_errors.Text().find("m_pkCurRaceData=NULL"), std::string::npos);

    auto actor = MakeActor();
    // A motion missing in the current mode is refused, and the log names the mode and motion
    // numbers.
    EXPECT_FALSE(actor->InterceptOnceMotion(MOTION_FISHING_THROW));
    EXPECT_NE(m_errors.Text().find("GetMotionKey(m_wcurMotionMode=1, wMotion=26, &MotionKey) ERROR"),
              std::string::npos);
    EXPECT_FALSE(actor->PushMotion(CActorInstance::LOOP_TYPE_ONCE, CRaceData::MakeMotionKey(1, 26, 0), 0.1f));
    EXPECT_NE(m_errors.Text().find("Not found want to using motion : 26"), std::string::npos);
    // For a motion key that cannot be found, the duration is 0 and an error is logged.
    EXPECT_FLOAT_EQ(actor->GetMotionDuration(CRaceData::MakeMotionKey(1, 26, 0)), 0.0f);
    EXPECT_NE(m_errors.Text().find("CActorInstance::GetMotionDuration - Cannot get motion: 1 / 26"), std::string::npos);
}

// Each query is checked right after the motion change that should flip it.
TEST_F(ActorTest, QueriesFollowTheCurrentMotion) {
    auto actor = MakeActor();
    EXPECT_TRUE(actor->IsWaiting());
    EXPECT_TRUE(actor->CanMove());
    ASSERT_TRUE(actor->InterceptOnceMotion(MOTION_SKILL));
    EXPECT_TRUE(actor->IsUsingSkill());
    EXPECT_FALSE(actor->CanMove());
    EXPECT_FALSE(actor->CanCancelSkill());
    EXPECT_FALSE(actor->CanRotate());
    EXPECT_FALSE(actor->CanAttack());
    EXPECT_TRUE(actor->IsUsingEmotionOrAttack());
    ASSERT_TRUE(actor->InterceptOnceMotion(MOTION_DAMAGE_FLYING));
    EXPECT_TRUE(actor->IsKnockDown());
    EXPECT_TRUE(actor->IsInDamageState());
    ASSERT_TRUE(actor->InterceptOnceMotion(MOTION_CLAP));
    EXPECT_TRUE(actor->IsUsingEmotionOrAttack());
    EXPECT_FALSE(actor->CanUseSkill());

    actor->SetMotionMode(MOTION_MODE_BOW);
    EXPECT_TRUE(actor->IsBowMode());
    EXPECT_FALSE(actor->IsHandMode());
    // A transformed actor always uses the general mode.
    actor->SetActorType(CActorInstance::INSTANCE_TYPE_POLY);
    actor->SetMotionMode(MOTION_MODE_BOW);
    EXPECT_EQ(actor->GetMotionMode(), MOTION_MODE_GENERAL);
}

// Only moving from a non-move motion into a run or walk reports a move, and leaving movement
// reports a stop.
TEST_F(ActorTest, StartingARunReportsAMoveAndLeavingItAStop) {
    auto actor = MakeActor();
    ASSERT_TRUE(actor->SetLoopMotion(MOTION_RUN));
    EXPECT_EQ(m_events.moves, 1);
    ASSERT_TRUE(actor->SetLoopMotion(MOTION_WALK));  // a move to a move: nothing
    EXPECT_EQ(m_events.stops, 0);
    actor->SetStun(true);  // a stun stops the actor
    EXPECT_EQ(m_events.stops, 1);
    // The stun left the actor in wait.
    EXPECT_EQ(Index(*actor), MOTION_WAIT);
}

}  // namespace
