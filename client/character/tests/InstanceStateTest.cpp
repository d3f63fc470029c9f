/*
 * Drives CInstanceBase through its state queue, using the clock and frame helpers from
 * InstanceTestSupport. A state is pushed with a time, position, rotation, function and argument,
 * and a later frame applies it once it is due. The tests cover the lag taken from late states,
 * queue order, states not yet due, approach before an attack, combo and skill motions, dropped
 * states when dead or knocked down, a walk that overshoots its point, refusal on the main
 * instance, the queue cap, and lag at the ends of the clock range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "client/character/tests/InstanceTestSupport.h"
#include "tests/support/ErrorStreamCapture.h"
#include "world/actor/ActorWorld.h"

namespace {

using namespace instancetest;

class InstanceStateTest : public InstanceTest {
protected:
    // A monster standing at the origin, facing 0.
    CInstanceBase& Monster(uint32_t vid = 7) {
        SInstanceCreateInfo info = Info(kMonsterRace);
        info.vid = vid;
        return Make(info);
    }
    // A frame's clocks, then a state of the given age pushed, then the instance's frame.
    void PushAndStep(CInstanceBase& instance, uint32_t age, const D3DXVECTOR3& position, float rotation,
                     uint32_t function, uint32_t argument = 0) {
        // The clock ticks before the push, so the state's age is measured against the time of the
        // frame that then steps it.
        Tick();
        instance.PushTCPState(Now() - age, position, rotation, function, argument);
        Step(instance);
    }
    // Frames until the condition holds (at most the count); true when it did.
    template <typename TCondition>
    bool RunUntil(CInstanceBase& instance, int count, TCondition condition) {
        // The condition is checked before each frame and once more after the last one, so exactly
        // count frames may run.
        for (int i = 0; i < count; ++i) {
            if (condition()) return true;
            Frame(instance);
        }
        return condition();
    }
};

// A state 200 behind the clock reports a lag of 60, not 200. It is applied in the same step, so
// the queue is already empty and the rotation is already 90.
TEST_F(InstanceStateTest, AStateBehindTheClockSetsTheLagAndRunsTheSameFrame) {
    CInstanceBase& instance = Monster();
    PushAndStep(instance, 200, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 90.0f, CInstanceBase::FUNC_WAIT);
    EXPECT_EQ(instance.GetLag(), 60);
    EXPECT_EQ(instance.GetStateQueueLength(), 0u);
    EXPECT_EQ(instance.GetRotation(), 90.0f);
}

// Both states are due in one step, and the one pushed later decides the final rotation.
TEST_F(InstanceStateTest, StatesDueTogetherRunInQueueOrder) {
    CInstanceBase& instance = Monster();
    Tick();
    instance.PushTCPState(Now() - 200, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 90.0f, CInstanceBase::FUNC_WAIT, 0);
    instance.PushTCPState(Now() - 200, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 180.0f, CInstanceBase::FUNC_WAIT, 0);
    Step(instance);
    EXPECT_EQ(instance.GetStateQueueLength(), 0u);
    EXPECT_EQ(instance.GetRotation(), 180.0f);
}

// A state 100 ahead of the clock stays queued after the step, and must leave within 20 frames.
TEST_F(InstanceStateTest, AStateNotYetDueWaitsInTheQueue) {
    CInstanceBase& instance = Monster();
    Tick();
    instance.PushTCPState(Now() + 100, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 90.0f, CInstanceBase::FUNC_WAIT, 0);
    Step(instance);
    EXPECT_EQ(instance.GetStateQueueLength(), 1u);
    EXPECT_TRUE(RunUntil(instance, 20, [&] { return instance.GetStateQueueLength() == 0; }));
}

// An attack 49 away places the instance there at once and plays the attack. At 50 it first walks
// with collision skipped, then attacks on arrival, and both flags clear.
TEST_F(InstanceStateTest, AnAttackWithinFortyNineUnitsJumpsThereAtFiftyItWalksFirst) {
    CInstanceBase& near = Monster(7);
    PushAndStep(near, 0, D3DXVECTOR3(49.0f, 0.0f, 0.0f), 90.0f, CInstanceBase::FUNC_ATTACK);
    EXPECT_NEAR(Distance(near, 49.0f, 0.0f), 0.0f, 0.01f);
    EXPECT_EQ(Motion(near), MOTION_NORMAL_ATTACK);

    CInstanceBase& far = Monster(8);
    PushAndStep(far, 0, D3DXVECTOR3(50.0f, 0.0f, 0.0f), 90.0f, CInstanceBase::FUNC_ATTACK);
    EXPECT_TRUE(far.IsWalking());
    EXPECT_TRUE(far.IsMovingByState());
    EXPECT_TRUE(far.IsSkipCollision());
    ASSERT_TRUE(RunUntil(far, 60, [&] { return Motion(far) == MOTION_NORMAL_ATTACK; }));
    EXPECT_NEAR(Distance(far, 50.0f, 0.0f), 0.0f, 0.01f);
    EXPECT_FALSE(far.IsMovingByState());
    EXPECT_FALSE(far.IsSkipCollision());
}

// FUNC_MOB_SKILL with argument 2 plays motion 35. The two skill cases differ only in their
// argument, which decides whether the instance moves. The non-moving cases end exactly at the
// pushed position.
TEST_F(InstanceStateTest, ComboMotionAndSkillStatesPlayTheirMotions) {
    const struct {
        uint32_t function, argument, motion;
        bool moving;
    } cases[] = {
        {CInstanceBase::FUNC_COMBO, MOTION_COMBO_ATTACK_1, MOTION_COMBO_ATTACK_1, false},
        {CInstanceBase::FUNC_MOB_SKILL, 2, 35, false},
        {CInstanceBase::FUNC_SKILL + 1, 0x12, MOTION_SKILL + 1, true},  // two loops, moving
        {CInstanceBase::FUNC_SKILL + 1, 0x02, MOTION_SKILL + 1, false},
    };
    uint32_t vid = 10;
    for (const auto& c : cases) {
        CInstanceBase& instance = Monster(vid++);
        PushAndStep(instance, 0, D3DXVECTOR3(10.0f, 0.0f, 0.0f), 90.0f, c.function, c.argument);
        EXPECT_EQ(Motion(instance), c.motion) << c.function;
        EXPECT_EQ(instance.IsMovingByState(), c.moving) << c.function;
        if (!c.moving) {
            EXPECT_NEAR(Distance(instance, 10.0f, 0.0f), 0.0f, 0.01f) << c.function;
        }
    }
}

// Vid 7 is dead through its create flags, and vid 8 is knocked down by a flying damage motion. In
// both cases the move state is discarded, and the instance neither walks nor leaves the origin.
TEST_F(InstanceStateTest, ADeadOrKnockedDownCharacterDropsItsStates) {
    for (const bool knockedDown : {false, true}) {
        SInstanceCreateInfo info = Info(kMonsterRace);
        info.vid = knockedDown ? 8 : 7;
        if (!knockedDown) info.stateFlags = CInstanceBase::STATE_FLAG_DEAD;
        CInstanceBase& instance = Make(info);
        if (knockedDown) {
            ASSERT_TRUE(instance.GetGraphicThingInstanceRef().InterceptOnceMotion(MOTION_DAMAGE_FLYING));
            ASSERT_TRUE(instance.IsKnockDown());
        }
        PushAndStep(instance, 0, D3DXVECTOR3(300.0f, 0.0f, 0.0f), 0.0f, CInstanceBase::FUNC_MOVE);
        EXPECT_EQ(instance.GetStateQueueLength(), 0u) << knockedDown;
        EXPECT_FALSE(instance.IsWalking()) << knockedDown;
        EXPECT_NEAR(Distance(instance, 0.0f, 0.0f), 0.0f, 0.01f) << knockedDown;
    }
}

TEST_F(InstanceStateTest, AWalkPastItsPointTurnsBackAfterAHundredUnitsAndStopsThere) {
    CInstanceBase& instance = Monster();
    PushAndStep(instance, 0, D3DXVECTOR3(200.0f, 0.0f, 0.0f), 90.0f, CInstanceBase::FUNC_MOVE);
    float farthest = 0.0f;
    // The loop ends only once walking has stopped after passing 300, so the run fails unless the
    // walk overshoots its point of 200 by more than 100.
    ASSERT_TRUE(RunUntil(instance, 400, [&] {
        farthest = std::max(farthest, instance.GetPixelPosition().x);
        return !instance.IsWalking() && farthest > 300.0f;
    }));
    EXPECT_LT(farthest, 320.0f);  // turned back once just past 100 beyond
    EXPECT_NEAR(Distance(instance, 200.0f, 0.0f), 0.0f, 0.01f);
    EXPECT_TRUE(instance.IsWaiting());
}

// The main instance accepts no pushed states, and the refusal is logged with the method's name.
TEST_F(InstanceStateTest, TheMainInstanceRefusesStates) {
    testsupport::ErrorStreamCapture errors;
    SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
    info.isMain = true;
    CInstanceBase& main = Make(info);
    main.PushTCPState(Now(), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.0f, CInstanceBase::FUNC_MOVE, 0);
    EXPECT_EQ(main.GetStateQueueLength(), 0u);
    EXPECT_NE(errors.Text().find("CInstanceBase::PushTCPState"), std::string::npos);
}

TEST_F(InstanceStateTest, TheQueueIsCappedByDroppingTheOldest) {
    testsupport::ErrorStreamCapture errors;
    CInstanceBase& instance = Monster();
    // One more state than the cap is pushed, all far in the future so that none run. The queue
    // stays at the cap and the overflow is logged.
    for (size_t i = 0; i <= CInstanceBase::kMaxStateQueueLength; ++i)
        instance.PushTCPState(Now() + 100000, D3DXVECTOR3(0.0f, 0.0f, 0.0f), static_cast<float>(i % 360),
                              CInstanceBase::FUNC_WAIT, 0);
    EXPECT_EQ(instance.GetStateQueueLength(), CInstanceBase::kMaxStateQueueLength);
    EXPECT_NE(errors.Text().find("state queue full"), std::string::npos);
}

// A server clock half the range away from ours: the average neither overflows nor flips sign.
TEST_F(InstanceStateTest, TheLagAverageHoldsAtTheEndsOfItsRange) {
    CInstanceBase& behind = Monster(7);
    CInstanceBase& ahead = Monster(8);
    // 0x7FFFFFFF is the largest signed 32-bit value. Eighty pushes let the average settle near
    // each end, above 2e9 when behind and below -2e9 when ahead.
    for (int i = 0; i < 80; ++i) {
        behind.PushTCPState(Now() - 0x7FFFFFFFu, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.0f, CInstanceBase::FUNC_WAIT, 0);
        ahead.PushTCPState(Now() + 0x7FFFFFFFu, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.0f, CInstanceBase::FUNC_WAIT, 0);
    }
    EXPECT_GT(behind.GetLag(), 2000000000);
    EXPECT_LT(ahead.GetLag(), -2000000000);
}

}  // namespace
